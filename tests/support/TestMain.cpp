// Every test program runs with the application object in place, as the viewer does.
#include <gtest/gtest.h>

#include "toolkit/Application.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  TApplication application;
  application.Initialize();
  return RUN_ALL_TESTS();
}
