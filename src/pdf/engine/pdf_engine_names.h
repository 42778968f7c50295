#pragma once
// The names a content stream draws with, read by the library's content parser.

#include <qpdf/QPDFObjectHandle.hh>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pdf_engine_detail {

// The names a content stream draws with, in the order it draws them: forms and images (Do),
// fonts (Tf), patterns (scn, SCN) and graphics states (gs), each with its resource category.
class NamesDrawn : public QPDFObjectHandle::ParserCallbacks {
 public:
  std::vector<std::pair<std::string, std::string>> names;  // (category, name)

  std::vector<std::string> of(std::string_view category) const {
    std::vector<std::string> found;
    for (const auto& [kind, name] : names)
      if (kind == category) found.push_back(name);
    return found;
  }
  void handleObject(QPDFObjectHandle object) override {
    if (!object.isOperator()) {
      last_ = object.isName() ? object.getName() : std::string();
      if (operands_++ == 0) first_ = last_;
      return;
    }
    const std::string op = object.getOperatorValue();
    if (op == "Do" && !first_.empty()) names.emplace_back("/XObject", first_);
    else if (op == "Tf" && !first_.empty()) names.emplace_back("/Font", first_);
    else if ((op == "scn" || op == "SCN") && !last_.empty()) names.emplace_back("/Pattern", last_);
    else if (op == "gs" && !first_.empty()) names.emplace_back("/ExtGState", first_);
    operands_ = 0;
    first_.clear();
    last_.clear();
  }
  void handleEOF() override {}

 private:
  int operands_ = 0;
  std::string first_, last_;
};

}  // namespace pdf_engine_detail
