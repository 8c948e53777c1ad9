// A drag's data as an automation object.
#include "objects.h"

#include <cstring>
#include <string>

#include "platform/com/safearray.h"

namespace graphview {

namespace {

// GetData returns these two formats as strings and all other numbers as byte arrays.
constexpr int16_t kText = 1;
constexpr int16_t kFileList = 15;

// Looks through one level of VARIANT reference. The type must match exactly and the array must
// exist; otherwise SetData converts the value as text.
bool isByteArray(const VARIANT& value) {
  const VARIANT& v = value.vt == (VT_BYREF | VT_VARIANT) ? *value.pvarVal : value;
  return v.vt == (VT_ARRAY | VT_UI1) && v.parray != nullptr;
}

// Needs a value that isByteArray accepted, since the array is dereferenced unchecked. The length
// is an element count, not an upper bound: bounds 1 to 4 give 4 bytes. Zero bytes inside the data
// are kept.
std::string bytesOf(const VARIANT& value) {
  const VARIANT& v = value.vt == (VT_BYREF | VT_VARIANT) ? *value.pvarVal : value;
  const uint32_t size = v.parray->rgsabound[0].cElements;
  return size == 0 ? std::string() : std::string(static_cast<const char*>(v.parray->pvData), size);
}

// The new array belongs to the caller through out. Empty input gives an array of no elements, and
// out is left untouched if allocation fails.
HRESULT giveBytes(const std::string& bytes, VARIANT* out) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<uint32_t>(bytes.size()));
  if (array == nullptr) return E_OUTOFMEMORY;
  if (!bytes.empty()) std::memcpy(array->pvData, bytes.data(), bytes.size());
  out->vt = VT_ARRAY | VT_UI1;
  out->parray = array;
  return S_OK;
}

// The slots follow the order of kSetDataParams: value first, then format. The void pointer must
// come from a ::DataObject pointer, because this cast adjusts nothing.
HRESULT setDataThunk(void* self, VARIANT* slots) {
  return static_cast<::DataObject*>(self)->SetData(slots[0], slots[1]);
}
const DispParam kFormatParam[] = {{"Format", VT_I2, PARAMFLAG_FIN, nullptr}};
const DispParam kSetDataParams[] = {{"Value", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT, nullptr},
                                    {"Format", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT, nullptr}};
// Early-bound clients compile the member numbers in, so an existing number must not be reassigned.
const DispMember kDataMembers[] = {
    {"Clear", 1, DISPATCH_METHOD, {}, VT_EMPTY, false, "", dispThunk<&::DataObject::Clear>},
    {"GetData", 2, DISPATCH_METHOD, kFormatParam, VT_VARIANT, false, "", dispThunk<&::DataObject::GetData>},
    {"GetFormat", 3, DISPATCH_METHOD, kFormatParam, VT_BOOL, false, "", dispThunk<&::DataObject::GetFormat>},
    {"SetData", 4, DISPATCH_METHOD, kSetDataParams, VT_EMPTY, false, "", setDataThunk},
};
const platform::DispInterface kDataTable = {"DataObject", &IID_DataObject, "", kDataMembers};

// Works on its own copy of the drag's data, so a host's changes reach the core's data only through
// copyBack.
class CDataObject : public platform::ObjectRoot<platform::SingleThreaded>, public platform::DispatchImpl<::DataObject> {
 public:
  static constexpr bool allowsAggregation = false;
  explicit CDataObject(const graphview::DataObject& data) : DispatchImpl(kDataTable), data_(data) {}
  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_DataObject) return static_cast<::DataObject*>(this);
    return nullptr;
  }
  const graphview::DataObject& data() const { return data_; }
  HRESULT Clear() override {
    data_.clear();
    return S_OK;
  }
  HRESULT GetData(int16_t format, VARIANT* out) override {
    if (out == nullptr) return E_POINTER;
    // Overwrites out without freeing earlier contents, and leaves it empty if the format is not
    // found.
    VariantInit(out);
    auto found = data_.data.find(format);
    if (found == data_.data.end()) return raiseNumbered(461, "Specified format doesn't match format of data");
    if (format != kText && format != kFileList) return giveBytes(found->second, out);
    out->vt = VT_BSTR;
    out->bstrVal = platform::toBstr(found->second);
    return S_OK;
  }
  HRESULT GetFormat(int16_t format, VARIANT_BOOL* present) override {
    if (present == nullptr) return E_POINTER;
    *present = platform::toVariantBool(data_.data.count(format) != 0);
    return S_OK;
  }
  // Setting a format again replaces its data. A promised format has an empty entry, so GetFormat
  // reports it as present and GetData succeeds with empty contents.
  HRESULT SetData(VARIANT value, VARIANT format) override {
    return guarded([&] {
      // A missing format means text. Larger numbers are narrowed to 16 bits, so 49161 is stored
      // under -16375.
      const int16_t number = isMissing(format) ? int16_t{1} : static_cast<int16_t>(int32Of(format));
      // A value left out promises the format; the host is asked for it (OLESetData) before the
      // drag starts.
      if (isMissing(value)) data_.data[number].clear();
      else data_.data[number] = isByteArray(value) ? bytesOf(value) : textOf(value);
      return S_OK;
    });
  }

 private:
  graphview::DataObject data_;
};

}  // namespace

HRESULT makeDataObject(const graphview::DataObject& data, ::DataObject** out) {
  if (out == nullptr) return E_POINTER;
  platform::ComObject<CDataObject>* object = nullptr;
  const HRESULT hr = platform::makeObject<CDataObject>(&object, data);
  if (FAILED(hr)) return hr;
  *out = object;
  return S_OK;
}

// The casts are unchecked, so the object must come from makeDataObject and still be alive. Null
// leaves data as it was.
void copyBack(::DataObject* object, graphview::DataObject& data) {
  if (object == nullptr) return;
  data = static_cast<CDataObject*>(static_cast<platform::ComObject<CDataObject>*>(object))->data();
}

}  // namespace graphview
