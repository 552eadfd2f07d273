#pragma once

#include <QString>

// Text from a file or the network, made safe to print on one line of a terminal.
namespace client {

// A value as the client prints it: in double quotes, with \ " and the characters that
// would break the line or move the cursor written as escapes (\n, \r, \t, \uXXXX): the
// other control characters, the line and paragraph separators, the direction marks and
// embeddings, U+FEFF and lone surrogates. Other text, Chinese included, stands as it is.
QString quoted(const QString& value);

}  // namespace client
