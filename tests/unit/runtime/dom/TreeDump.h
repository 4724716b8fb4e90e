// A document tree written in the notation of the html5lib tree-construction tests, one node a
// line ("| <html>", "|   <head>", "|     \"text\"", attributes sorted under their element), so
// that a test states the tree it expects as text.
#pragma once
#include <string>

#include "runtime/dom/Node.h"

std::string TreeDump(const dom::TNode& root);
