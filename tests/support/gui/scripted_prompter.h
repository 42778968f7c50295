#pragma once
// Window tests use the same scripted Prompter as writer tests.
#include "../scripted_prompter.h"
