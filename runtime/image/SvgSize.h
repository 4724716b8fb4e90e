// The natural size of an SVG image, read as browsers read it from the width, height and
// viewBox of the document's root svg element, without parsing the rest of the document (the
// image itself is not drawn). Only the start of the file is looked at.
#pragma once
#include <optional>
#include <string_view>

namespace image {

struct TSvgSize {
  std::optional<double> Width, Height;  // in CSS pixels; a percentage or a bad value gives none
  double Ratio = 0;                     // width over height, from both or else the viewBox; 0 for none
};

// Nothing when the bytes are not an SVG document.
std::optional<TSvgSize> SvgSizeOf(std::string_view bytes);

}  // namespace image
