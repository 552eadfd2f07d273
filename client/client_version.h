#pragma once

// The version number of this client as the service knows it: a date written as year,
// month and day. The configuration document forces an upgrade when it names a greater one.
namespace client {

inline constexpr int kClientVersion = 20170826;

}  // namespace client
