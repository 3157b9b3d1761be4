// The tests' precompiled headers: the libraries' set and GoogleTest, which nearly every
// test unit includes.
#pragma once

#include "library_pch.h"

#include <gtest/gtest.h>
