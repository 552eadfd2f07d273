// keyword-client: registers a personal keyword on the keyword service.

#include "client/program.h"

int main(int argc, char** argv) {
    return client::runProgram(argc, argv);
}
