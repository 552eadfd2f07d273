#include "mycode_instance.h"

#include "mycode.h"

namespace {

// Never released: the instance lives until the program ends.
mycode* shared = nullptr;

}  // namespace

mycode& mycode_instance() {
    if (shared == nullptr) {
        shared = new mycode;
    }
    return *shared;
}

bool mycode_instance_present() {
    return shared != nullptr;
}
