// Reads a designed form: nested "object Name: TClass ... end" blocks with "Property = value"
// lines (numbers, 'quoted text', identifiers, True/False). An unknown class or property is an
// error, so that a typo in the design cannot pass unnoticed.
#pragma once
#include <string_view>

class TForm;

class TFormReader {
public:
  // Raises Exception with the line number on any error.
  static void Read(TForm& form, std::string_view text);
};
