/*
 * Keeps three things in step: a condition's parts, the list rows that describe them and the four
 * edit boxes. The parts live in parts_, a vector counted from 1, and each row's text in rows_ at
 * the index one lower. Selecting a row loads its part into the boxes with editReady_ off; once it
 * is on again, a changed box goes through ApplyEdit, which writes the part and renews its row.
 * Adding, deleting and moving change parts_ first and then call RefreshPartList. ParseHTMLFile
 * belongs before Show, because Show fills the name list from the parsed page.
 */
#include "editors/conditions/ctlExpressionEditorState.h"

#include <algorithm>
#include <exception>

#include "UCOStringUtils.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "shell/modAppUtility.h"
#include "shell/modAutomation.h"
#include "shell/modResources.h"

using modAutomation::Check;
using platform::ComPtr;

namespace {

// String resources for the name and value of a new part when the name box is blank.
constexpr int32_t kDefaultName = 11;
constexpr int32_t kDefaultValue = 12;

ComPtr<IObjectVector> newVector() {
  ComPtr<IObjectVector> vector;
  Check(CoCreateInstance(CLSID_ObjectVector, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectVector,
                         reinterpret_cast<void**>(vector.put())));
  return vector;
}

ComPtr<IFAExpressionPart> newPart(const std::string& variable, int32_t relationalOp, const std::string& value,
                                  int32_t logicalOp) {
  ComPtr<IFAExpressionPart> part;
  Check(CoCreateInstance(CLSID_FAExpressionPart, nullptr, CLSCTX_INPROC_SERVER, IID_IFAExpressionPart,
                         reinterpret_cast<void**>(part.put())));
  modAutomation::WriteText(part.get(), &IFAExpressionPart::put_variable, variable);
  modAutomation::WriteText(part.get(), &IFAExpressionPart::put_value, value);
  Check(part->put_relationalOp(static_cast<FARelationalOp>(relationalOp)));
  Check(part->put_logicalOp(static_cast<FALogicalOp>(logicalOp)));
  return part;
}

std::string variableOf(IFAExpressionPart* part) { return modAutomation::ReadText(part, &IFAExpressionPart::get_variable); }
std::string valueOf(IFAExpressionPart* part) { return modAutomation::ReadText(part, &IFAExpressionPart::get_value); }
int32_t relationalOf(IFAExpressionPart* part) {
  FARelationalOp op = efaEqual;
  Check(part->get_relationalOp(&op));
  return op;
}
int32_t logicalOf(IFAExpressionPart* part) {
  FALogicalOp op = efaAnd;
  Check(part->get_logicalOp(&op));
  return op;
}

// The attribute's value when it is present and not empty.
template <class Element>
std::string attribute(Element* element, const char* name) {
  BSTR attributeName = platform::toBstr(name);
  BSTR value = nullptr;
  VARIANT_BOOL present = VARIANT_FALSE;
  const HRESULT result = element->GetAttribute(attributeName, &value, &present);
  SysFreeString(attributeName);
  std::string text = modAutomation::TakeText(value);
  Check(result);
  return present != VARIANT_FALSE ? text : std::string();
}

// Ignores case, so a field named Zip and a later one named zip share one list entry, spelled like
// the first.
bool listHolds(const std::vector<std::string>& items, const std::string& text) {
  return std::any_of(items.begin(), items.end(),
                     [&](const std::string& item) { return UCOStringUtils::cmpNoCase(item, text); });
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement is not replaced again:
  // "&#38;#38;" with "&#38;" to "&" gives "&#38;" and stops there.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

ctlExpressionEditorState::ctlExpressionEditorState() : parts_(newVector()) {}

void ctlExpressionEditorState::SetExpression(IFAExpression& rExpression) {
  // Built aside and moved in only when complete, so an exception while reading leaves the old
  // parts in place.
  ComPtr<IObjectVector> parts = newVector();
  for (int32_t index = 1;; ++index) {
    ComPtr<IFAExpressionPart> source;
    Check(rExpression.get_Parts(index, source.put()));
    if (!source) break;
    Check(parts->PushBack(newPart(variableOf(source.get()), relationalOf(source.get()), valueOf(source.get()),
                                  logicalOf(source.get()))
                              .get()));
  }
  parts_ = std::move(parts);
  RefreshPartList();
}

ComPtr<clsExpression> ctlExpressionEditorState::Expression() const {
  ComPtr<clsExpression> expression = clsExpression::Create();
  expression->PartsVector(parts_);
  return expression;
}

bool ctlExpressionEditorState::ParseHTMLFile() {
  // Cleared first, so that after a failed parse fields() offers nothing from a page read earlier.
  parsed_ = false;
  if (htmlFile_.empty()) return false;
  try {
    if (!page_) {
      Check(CoCreateInstance(CLSID_HtmlDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IHtmlDocument,
                             reinterpret_cast<void**>(page_.put())));
    }
    BSTR path = platform::toBstr(htmlFile_);
    VARIANT_BOOL opened = VARIANT_FALSE;
    const HRESULT result = page_->Parse(path, &opened);
    SysFreeString(path);
    parsed_ = SUCCEEDED(result) && opened != VARIANT_FALSE;
  } catch (const std::exception&) {
    // A page that cannot be read offers no names; the user types them.
    parsed_ = false;
  }
  return parsed_;
}

void ctlExpressionEditorState::Show() {
  // The lists are filled first; the disabling at the end blanks the name and value again but
  // leaves the lists for the next selected row.
  FillEditBoxes();
  UpdateButtons();
  EnableEditBoxes(false);
}

void ctlExpressionEditorState::SelectRow(int32_t row) {
  if (row < 0 || row >= static_cast<int32_t>(rows_.size())) return;
  selectedRow_ = row;
  // Off while the boxes are loaded, because setText runs ApplyEdit. With it on, FillFieldValues
  // would store the first offered value in the part before the part's own value is read below.
  editReady_ = false;
  UpdateButtons();
  ComPtr<IFAExpressionPart> selected = part(row);
  setText(kName, variableOf(selected.get()));
  FillFieldValues();
  selectByText(kOperator, modAppUtility::RelationalOpText(relationalOf(selected.get())));
  setText(kValue, valueOf(selected.get()));
  selectByText(kLogical, modAppUtility::LogicalOpText(logicalOf(selected.get())));
  for (ComboBox& box : boxes_) box.enabled = true;
  // Nothing follows the last part, so the box shows no logical operator; the part keeps its stored
  // one.
  if (row == partCount() - 1) {
    boxes_[kLogical].enabled = false;
    boxes_[kLogical].listIndex = -1;
    boxes_[kLogical].text.clear();
  }
  editReady_ = true;
}

// A typed name goes into the part but leaves the value list as it was; choosing a name from the
// list refills it.
void ctlExpressionEditorState::ChangeText(Box box, const std::string& text) { setText(box, text); }

void ctlExpressionEditorState::ChooseItem(Box box, int32_t listIndex) {
  ComboBox& combo = boxes_[box];
  if (listIndex < 0 || listIndex >= static_cast<int32_t>(combo.items.size())) return;
  combo.listIndex = listIndex;
  combo.text = combo.items[static_cast<size_t>(listIndex)];
  // FillFieldValues reads the name from the box, so the text is set before this. If it finds
  // values, the first one also becomes the selected part's value, through setText.
  if (box == kName) FillFieldValues();
  ApplyEdit(box);
}

void ctlExpressionEditorState::RunAction(Action action) {
  UpdateButtons();
  const int32_t count = partCount();
  switch (action) {
    case kNew: {
      // Keeps the first field's name and value out of the part that is still selected.
      editReady_ = false;
      if (!boxes_[kName].items.empty()) setText(kName, boxes_[kName].items.front());
      FillFieldValues();
      if (!boxes_[kValue].items.empty()) setText(kValue, boxes_[kValue].items.front());
      // The page's first field names the new part. Without fields the boxes decide: with a row
      // selected they still hold its name and value, which the new part repeats; with none
      // selected, UpdateButtons above has blanked them and the resource strings are used.
      const bool named = !boxes_[kName].text.empty();
      const std::string variable = named ? boxes_[kName].text : modResources::LoadResString(kDefaultName);
      const std::string value = named ? boxes_[kValue].text : modResources::LoadResString(kDefaultValue);
      Check(parts_->PushBack(newPart(variable, efaEqual, value, efaAnd).get()));
      RefreshPartList();
      selectRow(partCount() - 1);
      editReady_ = true;
      break;
    }
    case kDelete:
      if (selectedRow_ < 0) break;
      Check(parts_->Erase(selectedRow_ + 1, 0));
      RefreshPartList();
      break;
    case kMoveDown:
      if (selectedRow_ < 0 || selectedRow_ >= count - 1) break;
      // For row 0 of three this swaps items 1 and 2. RefreshPartList keeps row 0 selected, which
      // now shows the other part, so selectRow follows the moved one to row 1.
      Check(parts_->SwapItems(selectedRow_ + 1, selectedRow_ + 2));
      RefreshPartList();
      selectRow(selectedRow_ + 1);
      break;
    case kMoveUp:
      if (selectedRow_ < 1) break;
      Check(parts_->SwapItems(selectedRow_ + 1, selectedRow_));
      RefreshPartList();
      selectRow(selectedRow_ - 1);
      break;
  }
  UpdateButtons();
}

std::string ctlExpressionEditorState::GetPartText(int32_t index) const {
  ComPtr<IFAExpressionPart> shown = part(index);
  const std::string value = valueOf(shown.get());
  std::string text = variableOf(shown.get()) + " " + modAppUtility::RelationalOpText(relationalOf(shown.get())) + " " +
                     (value.empty() ? "\"\"" : value);
  // Whether a row shows its logical operator depends on its place, so adding, deleting or moving a
  // part can change another row's text; RefreshPartList therefore rebuilds the whole list.
  if (index < partCount() - 1) text += "  " + modAppUtility::LogicalOpText(logicalOf(shown.get()));
  return text;
}

// The ampersand is decoded last so that escaped entities survive: "&amp;lt;" contains no "&lt;"
// when that is looked for, and ends as the text "&lt;", not "<".
std::string ctlExpressionEditorState::DecodeEntities(const std::string& text) {
  std::string decoded = text;
  static const char* const kEntities[][4] = {{"&#34;", "&quot;", "&QUOT;", "\""},
                                             {"&#60;", "&lt;", "&LT;", "<"},
                                             {"&#62;", "&gt;", "&GT;", ">"},
                                             {"&#38;", "&amp;", "&AMP;", "&"}};
  for (const auto& entity : kEntities) {
    for (int form = 0; form < 3; ++form) replaceAll(decoded, entity[form], entity[3]);
  }
  return decoded;
}

void ctlExpressionEditorState::FillEditBoxes() {
  FillFieldNames();
  ComboBox& operators = boxes_[kOperator];
  operators.items.clear();
  operators.itemData.clear();
  // itemData runs parallel to items and holds the codes: list index 0 stands for code 1, index 5
  // for code 6. ApplyEdit looks the code up there.
  for (int32_t op = 1; op <= 6; ++op) {
    operators.items.push_back(modAppUtility::RelationalOpText(op));
    operators.itemData.push_back(op);
  }
  operators.listIndex = 0;
  operators.text = operators.items.front();
  FillFieldValues();
  ComboBox& logical = boxes_[kLogical];
  logical.items = {modAppUtility::LogicalOpText(1), modAppUtility::LogicalOpText(2)};
  logical.itemData = {1, 2};
  logical.listIndex = 0;
  logical.text = logical.items.front();
}

void ctlExpressionEditorState::FillFieldNames() {
  ComboBox& names = boxes_[kName];
  names.items.clear();
  for (const ComPtr<IHtmlInput>& field : fields()) {
    const std::string name = attribute(field.get(), "name");
    if (!name.empty() && !listHolds(names.items, name)) names.items.push_back(name);
  }
  if (!names.items.empty()) setText(kName, names.items.front());
}

void ctlExpressionEditorState::FillFieldValues() {
  ComboBox& values = boxes_[kValue];
  const std::string remembered = values.text;
  values.items.clear();
  const std::string& name = boxes_[kName].text;
  const auto offer = [&](const std::string& candidate) {
    // Values are offered as quoted text: A&amp;B in the page becomes "A&B", quotes included.
    const std::string quoted = "\"" + DecodeEntities(candidate) + "\"";
    if (!listHolds(values.items, quoted)) values.items.push_back(quoted);
  };
  for (const ComPtr<IHtmlInput>& field : fields()) {
    // Several fields can share a name, as radio buttons do, so the search goes on after a match
    // and gathers the values of them all.
    if (attribute(field.get(), "name") != name) continue;
    const std::string value = attribute(field.get(), "value");
    if (!value.empty()) {
      offer(value);
      continue;
    }
    // A field without a value of its own, such as a select element, offers the values of its
    // options.
    ComPtr<IHtmlOptionCollection> options;
    Check(field->get_Options(options.put()));
    modAutomation::ForEachItem<IHtmlOption>(options.get(), IID_IHtmlOption, [&](IHtmlOption* option) {
      const std::string optionValue = attribute(option, "value");
      if (!optionValue.empty()) offer(optionValue);
    });
  }
  setText(kValue, remembered);
  if (!values.items.empty()) setText(kValue, values.items.front());
}

void ctlExpressionEditorState::RefreshPartList() {
  const int32_t remembered = selectedRow_;
  const int32_t top = topRow_;
  editReady_ = false;
  rows_.clear();
  selectedRow_ = -1;
  const int32_t count = partCount();
  for (int32_t index = 0; index < count; ++index) rows_.push_back(GetPartText(index));
  topRow_ = top < count ? top : 0;
  // Covers a deleted last row: removing row 2 of three leaves count 2, so row 1 is selected.
  // Removing the only row gives -1, which selectRow takes as no selection.
  if (remembered >= 0) selectRow(remembered < count ? remembered : remembered - 1);
  editReady_ = true;
}

void ctlExpressionEditorState::UpdateButtons() {
  const int32_t count = partCount();
  const bool selected = selectedRow_ >= 0;
  if (!selected) EnableEditBoxes(false);
  deleteEnabled_ = selected;
  moveDownEnabled_ = selected && selectedRow_ < count - 1;
  moveUpEnabled_ = selected && selectedRow_ > 0;
}

void ctlExpressionEditorState::EnableEditBoxes(bool enable) {
  for (ComboBox& box : boxes_) box.enabled = enable;
  if (enable) return;
  boxes_[kOperator].listIndex = -1;
  boxes_[kLogical].listIndex = -1;
  // setText also runs ApplyEdit, which ignores the blanks when no row is selected, as when
  // UpdateButtons calls this.
  setText(kName, "");
  setText(kValue, "");
}

void ctlExpressionEditorState::ApplyEdit(int32_t box) {
  if (selectedRow_ < 0 || !editReady_) return;
  ComPtr<IFAExpressionPart> edited = part(selectedRow_);
  const ComboBox& combo = boxes_[box];
  switch (box) {
    case kName:
    case kValue:
      modAutomation::WriteText(edited.get(), box == kName ? &IFAExpressionPart::put_variable : &IFAExpressionPart::put_value,
                               combo.text);
      break;
    case kOperator:
      if (combo.listIndex < 0) return;
      Check(edited->put_relationalOp(static_cast<FARelationalOp>(combo.itemData[static_cast<size_t>(combo.listIndex)])));
      break;
    case kLogical:
      if (combo.listIndex < 0) return;
      Check(edited->put_logicalOp(static_cast<FALogicalOp>(combo.itemData[static_cast<size_t>(combo.listIndex)])));
      break;
  }
  rows_[static_cast<size_t>(selectedRow_)] = GetPartText(selectedRow_);
}

void ctlExpressionEditorState::setText(int32_t box, const std::string& text) {
  boxes_[box].text = text;
  ApplyEdit(box);
}

// Matches exactly and sets the box directly instead of through setText, so nothing is written to a
// part. A text missing from the list leaves the box blank with index -1, so FillEditBoxes must
// have filled the lists before.
void ctlExpressionEditorState::selectByText(int32_t box, const std::string& text) {
  ComboBox& combo = boxes_[box];
  const auto found = std::find(combo.items.begin(), combo.items.end(), text);
  combo.listIndex = found == combo.items.end() ? -1 : static_cast<int32_t>(found - combo.items.begin());
  combo.text = found == combo.items.end() ? std::string() : text;
}

void ctlExpressionEditorState::selectRow(int32_t row) {
  if (row < 0) {
    selectedRow_ = -1;
    return;
  }
  SelectRow(row);
}

int32_t ctlExpressionEditorState::partCount() const {
  int32_t size = 0;
  Check(parts_->get_Size(&size));
  return size;
}

ComPtr<IFAExpressionPart> ctlExpressionEditorState::part(int32_t index) const {
  ComPtr<IUnknown> item;
  // Row 0 is item 1. The result is the part in the vector itself, not a copy: what ApplyEdit sets
  // on it changes the edited condition.
  Check(parts_->Item(index + 1, item.put()));
  ComPtr<IFAExpressionPart> out;
  Check(item->QueryInterface(IID_IFAExpressionPart, reinterpret_cast<void**>(out.put())));
  return out;
}

std::vector<ComPtr<IHtmlInput>> ctlExpressionEditorState::fields() const {
  std::vector<ComPtr<IHtmlInput>> out;
  if (!parsed_ || !page_) return out;
  ComPtr<IHtmlFormCollection> forms;
  Check(page_->get_Forms(forms.put()));
  modAutomation::ForEachItem<IHtmlForm>(forms.get(), IID_IHtmlForm, [&](IHtmlForm* form) {
    ComPtr<IHtmlInputCollection> elements;
    Check(form->get_Elements(elements.put()));
    modAutomation::ForEachItem<IHtmlInput>(elements.get(), IID_IHtmlInput, [&](IHtmlInput* field) {
      // The result outlives this visit, so each field gets a reference of its own.
      field->AddRef();
      out.emplace_back(field);
    });
  });
  return out;
}
