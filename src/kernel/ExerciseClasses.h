// SPDX-License-Identifier: GPL-3.0-or-later
// The exercise classes the program is built with, registered in the kernel's
// exercise class table (ExerciseFactory.h) before start-up creates the
// exercise objects.
#pragma once

// Registers the class of every exercise that exists. Exercises without a
// class stay unregistered, so start-up names them and stops.
void RegisterBuiltInExerciseClasses();
