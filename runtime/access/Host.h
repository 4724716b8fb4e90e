// What the accessibility tree needs of the page it shows, given by the runtime's frame: the
// page on show (its document and layout), its address, how far it is scrolled, and following
// or focusing a link as a click or Tab would, and whether it takes actions now. Called on the
// window's thread only.
#pragma once
#include <windows.h>

#include <string>

namespace dom {
class TDocument;
class TElement;
}
namespace layout {
class TLayoutTree;
}

namespace accessibility {

class TAccessHost {
public:
  // Null while there is no page, or it is not laid out yet.
  virtual const dom::TDocument* Document() const = 0;
  virtual const layout::TLayoutTree* Layout() const = 0;
  virtual std::wstring Address() const = 0;
  // A link's address resolved against the page, as a click would go to it.
  virtual std::wstring LinkAddress(const dom::TElement& link) const = 0;
  // The page point shown at the window's client top left.
  virtual POINT ScrollOffset() const = 0;
  // Follows the link as a click does (the navigation goes through the viewer's link policy).
  virtual void FollowLink(const dom::TElement& link) = 0;
  // Moves the keyboard focus to the link as Tab would, focus ring and FocusChanged included.
  virtual void FocusLink(const dom::TElement& link) = 0;
  // Whether the page takes no action now: a script's modal box is up, and the page stands
  // still under it, as a browser's page is inert under its dialog. It can still be read.
  virtual bool Inert() const = 0;

protected:
  ~TAccessHost() = default;
};

}  // namespace accessibility
