// Builds a 2,000-page, 10,000-link model and walks it three ways: on the model library directly,
// through the automation objects' virtual tables, and through IDispatch::Invoke by DISPID. Prints
// the times and the ratios to the direct calls (best of several rounds). The direct walk makes
// the same automation strings that the properties hand out, so that only the calls differ.
//   fgwAutoModel_bench [rounds]
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FGAUTOMODELLib.h"
#include "IFGLink.h"
#include "IFGModel.h"
#include "IFGPage.h"
#include "UFGModelFactory.h"
#include "platform/com/com.h"
#include "platform/com/comptr.h"

namespace {

using platform::ComPtr;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 2000;
constexpr int kLinksPerPage = 5;  // 10,000 links

// Pads the index to four digits, so 7 gives "Page0007". All three walks build their names here,
// which keeps their character counts comparable.
std::string pageName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "Page%04d", i);
  return name;
}
// For k from 0 to 4 the offsets are 1, 8, 15, 22 and 29, so a page gets five different targets and
// never links to itself. The modulo wraps the last pages to the start: page 1999 with k = 1 gives
// 2007 % 2000 = 7.
int linkTarget(int from, int k) { return (from + 1 + k * 7) % kPages; }

// What a walk reads, so that no path can skip work.
struct Tally {
  // Sum of the SysStringLen lengths of the strings read.
  size_t characters = 0;
  // Sum of left plus top over the pages; links add nothing to it.
  long positions = 0;
  size_t items = 0;
};

// Milliseconds for filling the model and for reading it back. The tally is filled during the walk
// only.
struct Times {
  double build = 0;
  double walk = 0;
  Tally tally;
};

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes ownership of the string: it is freed here, so the caller must not use or free it
// afterwards.
size_t textLength(BSTR text) {
  const size_t length = SysStringLen(text);
  SysFreeString(text);
  return length;
}

// The automation string a string property returns for text, measured and freed.
size_t automationLength(const std::string& text) { return textLength(platform::toBstr(text)); }

// The baseline that the other two rows are divided by. Creating the model happens before the clock
// starts, as in the other walks, so build covers only the adding of pages and links.
Times direct() {
  Times times;
  std::unique_ptr<IFGModel> model(&UFGModelFactory::createModel());
  auto start = Clock::now();
  for (int i = 0; i < kPages; ++i) {
    IFGPage* page = model->addPage(pageName(i));
    page->setDescription("Description of page " + std::to_string(i));
    // Lays the pages out in rows of 800, each row 100 lower: page 1650 gets left 50 and top 200.
    // Both values stay well inside int16_t, and the other walks pass the same numbers.
    page->setLeft(static_cast<int16_t>(i % 800));
    page->setTop(static_cast<int16_t>(i / 800 * 100));
  }
  for (int i = 0; i < kPages; ++i) {
    for (int k = 0; k < kLinksPerPage; ++k) model->addLink(pageName(i), pageName(linkTarget(i, k)));
  }
  times.build = millisSince(start);
  start = Clock::now();
  // Collecting the pointers is timed as part of the walk, matching the enumerator calls that the
  // automation walks have to make.
  std::vector<IFGPage*> pages;
  model->getPages(pages);
  for (IFGPage* page : pages) {
    times.tally.characters += automationLength(page->getName()) + automationLength(page->getDescription());
    times.tally.positions += page->getLeft() + page->getTop();
    ++times.tally.items;
  }
  std::vector<IFGLink*> links;
  model->getLinks(links);
  for (IFGLink* link : links) {
    times.tally.characters += automationLength(link->getFromPage()) + automationLength(link->getToPage());
    ++times.tally.items;
  }
  times.walk = millisSince(start);
  return times;
}

// Every element of an enumerator as the interface asked for, handed to visit.
template <class I>
void forEach(IUnknown* enumerator, const IID& iid, const std::function<void(I*)>& visit) {
  ComPtr<IEnumVARIANT> items;
  enumerator->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(items.put()));
  VARIANT element;
  VariantInit(&element);
  while (items->Next(1, &element, nullptr) == S_OK) {
    ComPtr<I> typed;
    element.pdispVal->QueryInterface(iid, reinterpret_cast<void**>(typed.put()));
    // The typed pointer holds its own reference by now, so the variant can drop its one. It has to
    // be empty again before the next call to Next overwrites it.
    VariantClear(&element);
    visit(typed.get());
  }
}

// Ends the program when the class cannot be created, so callers can use the result without
// checking it.
ComPtr<IFAModel> newModel() {
  ComPtr<IFAModel> model;
  if (FAILED(CoCreateInstance(CLSID_FAModel, nullptr, CLSCTX_INPROC_SERVER, IID_IFAModel,
                              reinterpret_cast<void**>(model.put())))) {
    std::fprintf(stderr, "cannot create FAModel\n");
    std::exit(1);
  }
  return model;
}

// Same work as the direct walk, but through the dual interfaces. The two collections are fetched
// before the clock starts, so build measures only the Add calls with their string handling.
Times throughVirtualTable() {
  Times times;
  ComPtr<IFAModel> model = newModel();
  ComPtr<IFAPageCollection> pages;
  ComPtr<IFALinkCollection> links;
  model->get_Pages(pages.put());
  model->get_Links(links.put());
  auto start = Clock::now();
  for (int i = 0; i < kPages; ++i) {
    BSTR name = platform::toBstr(pageName(i));
    BSTR description = platform::toBstr("Description of page " + std::to_string(i));
    // Declared inside the loop so that the returned object is released on each pass, and its
    // creation and release both count towards the build time.
    ComPtr<IFAPage> page;
    pages->Add(name, description, i % 800, i / 800 * 100, page.put());
    SysFreeString(name);
    SysFreeString(description);
  }
  for (int i = 0; i < kPages; ++i) {
    for (int k = 0; k < kLinksPerPage; ++k) {
      BSTR from = platform::toBstr(pageName(i));
      BSTR to = platform::toBstr(pageName(linkTarget(i, k)));
      ComPtr<IFALink> link;
      links->Add(from, to, link.put());
      SysFreeString(from);
      SysFreeString(to);
    }
  }
  times.build = millisSince(start);
  start = Clock::now();
  ComPtr<IUnknown> enumerator;
  pages->get__NewEnum(enumerator.put());
  forEach<IFAPage>(enumerator.get(), IID_IFAPage, [&](IFAPage* page) {
    // One variable serves both getters: textLength frees the first string before the second call
    // overwrites the pointer.
    BSTR text = nullptr;
    page->get_Name(&text);
    times.tally.characters += textLength(text);
    page->get_Description(&text);
    times.tally.characters += textLength(text);
    int32_t left = 0;
    int32_t top = 0;
    page->get_Left(&left);
    page->get_Top(&top);
    times.tally.positions += left + top;
    ++times.tally.items;
  });
  links->get__NewEnum(enumerator.put());
  forEach<IFALink>(enumerator.get(), IID_IFALink, [&](IFALink* link) {
    BSTR text = nullptr;
    link->get_FromPage(&text);
    times.tally.characters += textLength(text);
    link->get_ToPage(&text);
    times.tally.characters += textLength(text);
    ++times.tally.items;
  });
  times.walk = millisSince(start);
  return times;
}

// One late-bound call by DISPID; the arguments in written order.
HRESULT invoke(IDispatch* object, DISPID id, uint16_t flags, std::vector<VARIANT> args, VARIANT* result) {
  // IDispatch::Invoke expects the arguments last one first, so {from, to} has to reach the server
  // as {to, from}.
  std::reverse(args.begin(), args.end());
  DISPPARAMS params = {args.empty() ? nullptr : args.data(), nullptr, static_cast<uint32_t>(args.size()), 0};
  const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
  // The vector is this function's own, and clearing it frees the strings that text() allocated.
  // Callers can therefore build arguments inline and need not free them.
  for (VARIANT& v : args) VariantClear(&v);
  return hr;
}
// The new string belongs to the returned variant; invoke() frees it when the variant is passed as
// an argument.
VARIANT text(const std::string& value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = platform::toBstr(value);
  return v;
}
VARIANT number(int32_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// Same work again with each property and method reached by DISPID. The literal numbers must match
// the server's dispatch identifiers, since no name lookup or compile-time check stands behind
// them.
Times throughInvoke() {
  Times times;
  ComPtr<IFAModel> model = newModel();
  platform::Variant pagesValue;
  platform::Variant linksValue;
  invoke(model.get(), 3, DISPATCH_PROPERTYGET, {}, &pagesValue);
  invoke(model.get(), 5, DISPATCH_PROPERTYGET, {}, &linksValue);
  // Borrowed pointers: pagesValue and linksValue hold the references and must outlive every use of
  // these two.
  IDispatch* pages = pagesValue->pdispVal;
  IDispatch* links = linksValue->pdispVal;
  auto start = Clock::now();
  for (int i = 0; i < kPages; ++i) {
    platform::Variant page;
    invoke(
        pages, 2, DISPATCH_METHOD,
        {text(pageName(i)), text("Description of page " + std::to_string(i)), number(i % 800), number(i / 800 * 100)},
        &page);
  }
  for (int i = 0; i < kPages; ++i) {
    for (int k = 0; k < kLinksPerPage; ++k) {
      platform::Variant link;
      invoke(links, 2, DISPATCH_METHOD, {text(pageName(i)), text(pageName(linkTarget(i, k)))}, &link);
    }
  }
  times.build = millisSince(start);
  start = Clock::now();
  platform::Variant enumerator;
  invoke(pages, DISPID_NEWENUM, DISPATCH_PROPERTYGET, {}, &enumerator);
  forEach<IDispatch>(enumerator->punkVal, IID_IDispatch, [&](IDispatch* page) {
    // These two properties come back as strings and are read from bstrVal, while the next pair
    // holds integers read from lVal. An identifier moved to the wrong loop would read the wrong
    // union member.
    for (DISPID id : {3, 4}) {
      platform::Variant value;
      invoke(page, id, DISPATCH_PROPERTYGET, {}, &value);
      times.tally.characters += SysStringLen(value->bstrVal);
    }
    for (DISPID id : {2, 1}) {
      platform::Variant value;
      invoke(page, id, DISPATCH_PROPERTYGET, {}, &value);
      times.tally.positions += value->lVal;
    }
    ++times.tally.items;
  });
  platform::Variant linkEnumerator;
  invoke(links, DISPID_NEWENUM, DISPATCH_PROPERTYGET, {}, &linkEnumerator);
  forEach<IDispatch>(linkEnumerator->punkVal, IID_IDispatch, [&](IDispatch* link) {
    for (DISPID id : {1, 2}) {
      platform::Variant value;
      invoke(link, id, DISPATCH_PROPERTYGET, {}, &value);
      times.tally.characters += SysStringLen(value->bstrVal);
    }
    ++times.tally.items;
  });
  times.walk = millisSince(start);
  return times;
}

// Takes the minimum of build and walk separately, so they may come from different rounds: (10, 4)
// and (8, 6) give 8 and 4, a total of 12 that no single round reached. The tally stays that of the
// first run, as each run reads the same model.
Times best(const std::function<Times()>& run, int rounds) {
  Times out = run();
  for (int i = 1; i < rounds; ++i) {
    const Times next = run();
    out.build = std::min(out.build, next.build);
    out.walk = std::min(out.walk, next.walk);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument makes atoi return 0, which is raised to one round.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  // mkdtemp replaces the six X characters in place, so the folder string holds the real path
  // afterwards.
  std::string folder = (std::filesystem::temp_directory_path() / "fg_automodel_bench_XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return 1;
  // Must be set before the registration command runs, because the child process inherits the
  // environment and has to write to the same registry that this process reads.
  setenv("FIELDGATE_REGISTRY_DIR", (folder + "/registry").c_str(), 1);
  const std::string command = std::string(FG_COM_REGSVR) + " -s " + FG_AUTOMODEL_SERVER;
  const int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "registration failed\n");
    return 1;
  }
  CoInitialize(nullptr);

  const Times plain = best(direct, rounds);
  const Times table = best(throughVirtualTable, rounds);
  const Times late = best(throughInvoke, rounds);
  if (table.tally.characters != plain.tally.characters || late.tally.positions != plain.tally.positions ||
      table.tally.items != plain.tally.items || late.tally.items != plain.tally.items) {
    std::fprintf(stderr, "the three walks read different things\n");
    return 1;
  }

  std::printf("%d pages, %d links, best of %d rounds (milliseconds)\n", kPages, kPages * kLinksPerPage, rounds);
  std::printf("%-22s %10s %10s %10s %8s %8s %8s\n", "", "build", "walk", "total", "build x", "walk x", "total x");
  // Every ratio is relative to the direct walk, so its own row shows 1.00 throughout.
  auto row = [&](const char* label, const Times& t) {
    std::printf("%-22s %10.2f %10.2f %10.2f %8.2f %8.2f %8.2f\n", label, t.build, t.walk, t.build + t.walk,
                t.build / plain.build, t.walk / plain.walk, (t.build + t.walk) / (plain.build + plain.walk));
  };
  row("model library", plain);
  row("virtual table", table);
  row("IDispatch::Invoke", late);

  // The walks' interface pointers were locals and are gone by now, so the server can be unloaded
  // before COM is shut down.
  CoFreeUnusedLibraries();
  CoUninitialize();
  std::error_code ignored;
  // The error_code overload keeps a failed cleanup from throwing or changing the exit status.
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
