// The viewer's remote control for tests: the same lookup and late-bound calls that
// TamsaHelpCtl makes, from the tools library.
#pragma once
#include "tools/RemoteControl.h"
