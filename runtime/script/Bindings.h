// The native half of the bindings: one script object per node of the document, and the
// functions over the tree and the host that the prelude builds the web's interfaces on.
#pragma once
#include "duktape.h"
#include "runtime/dom/Node.h"

namespace script {

// The node's one wrapper (made on first use, kept for the document's life); null for none.
void PushNode(duk_context* ctx, dom::TNode* node);
// The node a wrapper stands for, or null.
dom::TNode* ToNode(duk_context* ctx, duk_idx_t index);
// The object of native functions handed to the prelude.
void PushNatives(duk_context* ctx);

}  // namespace script
