#pragma once

class mycode;

// The one shared instance of mycode. Every caller outside the class reaches mycode
// through this function: the first call of the run creates the instance, every later
// call returns the same one, and it lives until the program ends.
mycode& mycode_instance();

// Whether the shared instance has been created yet. Does not create it.
bool mycode_instance_present();
