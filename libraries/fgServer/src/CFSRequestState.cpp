#include "CFSRequestState.h"

#include "CWBHttpRequest.h"
#include "UCOStringUtils.h"
#include "UFSServerObjects.h"

namespace {

// Read the way the C library's unsigned conversion reads: blanks, an optional sign, the digits
// up to the first other character; no digits give 0. Too large a number is clamped.
uint32_t readUnsigned(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (value > UINT32_MAX) overflow = true;
    if (overflow) value = UINT32_MAX;
  }
  if (overflow) return UINT32_MAX;
  const auto result = static_cast<uint32_t>(value);
  return negative ? static_cast<uint32_t>(0u - result) : result;
}

bool hasPrefix(const std::string& name, const std::string& prefix) {
  return name.size() >= prefix.size() &&
         UCOStringUtils::nCmpNoCase(name, prefix, static_cast<unsigned>(prefix.size()));
}

// Both the name and the value are escaped: a request name must not be able to end the element.
void writeField(std::string& out, const std::string& name, const std::string& value) {
  out += "<input type=\"hidden\" name=\"";
  out += UCOStringUtils::formValueEncode(name);
  out += "\" value=\"";
  out += UCOStringUtils::formValueEncode(value);
  out += "\">\r\n";
}

}  // namespace

void CFSRequestState::readFromRequest() {
  request_->getParameter(FS_APP, modelPath_);
  request_->getParameter(FS_CURPAGE, currentPage_);
  request_->getParameter(FS_FINAL, finalAction_);
  std::string text;
  if (request_->getParameter(FS_VER, text)) {
    versionGiven_ = true;
    version_ = readUnsigned(text);
  }
  std::string mode;
  testMode_ = request_->getParameter(FS_MODE, mode) && UCOStringUtils::cmpNoCase(mode, "test");
}

void CFSRequestState::setVersion(uint32_t version) {
  version_ = version;
  versionGiven_ = true;
}

void CFSRequestState::setReport(const std::string& script, const std::string& cipherText,
                                const std::string& signature) {
  reportScript_ = script;
  scriptCipher_ = cipherText;
  scriptSignature_ = signature;
  final_ = true;
}

void CFSRequestState::writeHiddenFields(std::string& out) const {
  out += "\r\n";
  if (final_)
    writeExitFields(out);
  else
    writeOrdinaryFields(out);
}

void CFSRequestState::writeOrdinaryFields(std::string& out) const {
  writeField(out, FS_APP, modelPath_);
  writeField(out, FS_CURPAGE, currentPage_);
  writeField(out, FS_FINAL, finalAction_);
  writeField(out, FS_RUNIT, "FLDG");
  if (versionGiven_) writeField(out, FS_VER, UCOStringUtils::asString(version_));
  if (testMode_) writeField(out, FS_MODE, "test");

  const CWBHttpRequest::List& parameters = request_->getParameters();
  for (const auto& [name, value] : parameters) {
    if (UCOStringUtils::cmpNoCase(name, FS_APP) || UCOStringUtils::cmpNoCase(name, FS_CURPAGE) ||
        UCOStringUtils::cmpNoCase(name, FS_FINAL) || UCOStringUtils::cmpNoCase(name, FS_VER) ||
        UCOStringUtils::cmpNoCase(name, FS_MODE) || UCOStringUtils::cmpNoCase(name, FS_RUNIT))
      continue;
    if (hasPrefix(name, FS_PASS_PREFIX) || hasPrefix(name, FS_COPY_PREFIX)) {
      writeField(out, name, value);
    } else if (hasPrefix(name, FS_USER_PREFIX)) {
      // A fresh value of the variable is written as the carried one instead.
      if (parameters.find(name.substr(FS_USER_PREFIX.size())) == parameters.end()) writeField(out, name, value);
    } else {
      writeField(out, FS_USER_PREFIX + name, value);
    }
  }
}

void CFSRequestState::writeExitFields(std::string& out) const {
  // The report server needs fgapp as the cipher's key in every mode.
  writeField(out, FS_APP, modelPath_);
  if (testMode_) {
    std::string shown = reportScript_;
    // Either ends a comment in an HTML parser.
    UCOStringUtils::replaceAll(shown, "-->", "-- >");
    UCOStringUtils::replaceAll(shown, "--!>", "-- !>");
    out += "<!-- start generated script\r\n";
    out += shown;
    out += "\r\nend generated script -->\r\n";
  }
  writeField(out, FS_SCRIPT, scriptCipher_);
  writeField(out, FS_SIGNATURE, scriptSignature_);
  for (const auto& [name, value] : request_->getParameters()) {
    if (hasPrefix(name, FS_PASS_PREFIX))
      writeField(out, name.substr(FS_PASS_PREFIX.size()), value);
    else if (hasPrefix(name, FS_COPY_PREFIX))
      writeField(out, name, value);
  }
}
