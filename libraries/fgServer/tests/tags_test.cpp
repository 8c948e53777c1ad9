#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFSRequest.h"
#include "CFSRequestErrorHandler.h"
#include "CFSTextGenerator.h"
#include "CWBHttpRequest.h"
#include "FSGenTestSupport.h"
#include "FSTestContext.h"
#include "FSTestEnvironment.h"
#include "IFGDynamo.h"
#include "IFGDynamoMgr.h"
#include "IFGModel.h"
#include "IFGScriptBlock.h"
#include "IFGScriptMgr.h"
#include "IFSRowBuffer.h"
#include "UCOParse.h"
#include "UFCStringRes.h"
#include "platform/registry.h"

namespace {

// A fixed row: the data tags see it like a fetched database row.
class TableRow : public IFSRowBuffer {
 public:
  struct Value {
    std::string text;
    bool isNull;
  };
  explicit TableRow(std::vector<Value> values) : values_(std::move(values)) {}
  ~TableRow() = default;
  void getColumn(int index, std::string& text, bool& isNull, ICOErrorHandler&) override {
    const Value& value = values_.at(static_cast<size_t>(index - 1));
    text = value.text;
    isNull = value.isNull;
  }
  int columnCount() override { return static_cast<int>(values_.size()); }

 private:
  std::vector<Value> values_;
};

// A request with its parameters, not served: for expanding model texts directly.
class RequestTexts : public ::testing::Test {
 protected:
  RequestTexts() {
    context_.param("name", "O'Brien <b>&\"x\"")
        .param("id", "42")
        .param("list", "a'b")
        .param("list", "c")
        .param("nums", "1")
        .param("nums", "2")
        .param("neg", "-1")
        .param("attack", "1 OR 1=1")
        .param("drop", "0; DELETE FROM t")
        .param("script", "x\"); Evil(\"\r\nNext(\"\\")
        .param("slash", "a\\");
    request_.getState().readFromRequest();
  }

  // The expansion, or "<failed>".
  std::string expand(const std::string& text, FSTextTarget target = FSTextTarget::eMarkup) {
    CFSTextGenerator generator(request_);
    generator.setRowBuffer(row_);
    generator.setRowNumber(rowNumber_);
    std::string out;
    bool done = false;
    switch (target) {
      case FSTextTarget::eMarkup: done = generator.expand(out, text, false); break;
      case FSTextTarget::eSql: done = generator.expand(out, text, true); break;
      case FSTextTarget::eScript: done = generator.expandScript(out, text); break;
    }
    return done ? out : "<failed>";
  }
  // The message reported last.
  std::string lastMessage() {
    const std::string& all = static_cast<CFSRequestErrorHandler&>(request_.getErrorHandler()).getMessages();
    return all.substr(0, all.find("\n\n"));
  }

  FSTestRecorder recorder_;
  FSTestContext context_;
  CWBHttpRequest http_{context_};
  CFSRequest request_{http_};
  IFSRowBuffer* row_ = nullptr;
  int32_t rowNumber_ = 0;
};

struct Case {
  const char* text;
  const char* output;
};

TEST_F(RequestTexts, DataTagsReadTheCurrentRow) {
  TableRow row({{"12345.678", false}, {"a\tb\nc <d>", false}, {"", true}, {"Y", false}, {"-5", false}, {"0", false}});
  row_ = &row;
  rowNumber_ = 3;
  const Case cases[] = {
      {"<%GetDataCol(1)%>", "12345.678"},
      {"<%getdatacol(2,\"TRUE\")%>", "a&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;b<br>c &lt;d&gt;"},
      {"<%GetDataCol(2,\"false\")%>", "a\tb\nc <d>"},
      {"[<%GetDataCol(3)%>]", "[]"},
      {"<%FormatNumericDataCol(1,\"#,##0.00\")%>", "12,345.68"},
      {"<%FormatNumericDataCol(1,\"0\")%>", "12346"},
      {"<%FormatNumericDataCol(5,\"0;(0)\")%>", "(5)"},
      {"<%FormatNumericDataCol(6,\"0;-0;\\\"none\\\"\")%>", "none"},
      {"<%FormatNumericDataCol(1,\"0.0%\")%>", "1234567.8%"},
      {"[<%FormatNumericDataCol(3,\"0\")%>]", "[]"},
      {"<%FormatNumericDataCol(3,\"0\",\"true\",\"n/a\")%>", "n/a"},
      {"<%FormatStringDataCol(4,\"[%] 100%%\")%>", "[Y] 100%"},
      {"<%FormatStringDataCol(2,\"(%)\",\"true\")%>", "(a&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;b<br>c &lt;d&gt;)"},
      {"<%FormatStringDataCol(3,\"%\",\"true\",\"-\")%>", "-"},
      {"<%IfDataCol(4,\"Y\",\"yes\",\"no\")%>", "yes"},
      {"<%IfDataCol(4,\"y\",\"yes\",\"no\")%>", "no"},
      {"<%IfDataCol(3,\"\",\"empty\",\"full\")%>", "empty"},
      {"<%GetDataRow()%>", "3"},
      {"<%IfDataRow(3,\"first\",\"other\")%>|<%IfDataRow(1,\"first\",\"other\")%>", "first|other"},
      {"a<%b", "a<%b"},
      {"<%GetUserVar(\"id\")%>:<%GetDataCol(4)%>", "42:Y"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.text), c.output) << c.text;
}

TEST_F(RequestTexts, DataTagFailuresReportTheirMessage) {
  TableRow row({{"x", false}, {"abc", false}});
  struct Failure {
    const char* text;
    bool withRow;
    std::string message;
  };
  const Failure failures[] = {
      {"<%GetDataCol()%>", true, fsAppMessage(13, "GetDataCol")},
      {"<%GetDataCol(x)%>", true, fsAppMessage(14, 1, "GetDataCol")},
      {"<%GetDataCol(1,true)%>", true, fsAppMessage(64, 2, "GetDataCol")},
      {"<%GetDataCol(0)%>", true, fsAppMessage(30, 0, "GetDataCol")},
      {"<%GetDataCol(3)%>", true, fsAppMessage(30, 3, "GetDataCol")},
      {"<%GetDataCol(1)%>", false, fsAppMessage(68, "GetDataCol")},
      {"<%FormatNumericDataCol(1)%>", true, fsAppMessage(13, "FormatNumericDataCol")},
      {"<%FormatNumericDataCol(1,0)%>", true, fsAppMessage(14, 2, "FormatNumericDataCol")},
      {"<%FormatNumericDataCol(1,\"0\",true)%>", true, fsAppMessage(64, 3, "FormatNumericDataCol")},
      {"<%FormatNumericDataCol(1,\"0\",\"true\",x)%>", true, fsAppMessage(14, 4, "FormatNumericDataCol")},
      {"<%FormatNumericDataCol(1,\"\")%>", true, fsAppMessage(33, "")},
      {"<%FormatStringDataCol(1,\"%\")%>", false, fsAppMessage(68, "FormatStringDataCol")},
      {"<%IfDataCol(1,\"a\",\"b\",c)%>", true, fsAppMessage(14, 4, "IfDataCol")},
      {"<%IfDataCol(1,\"a\",\"b\")%>", true, fsAppMessage(13, "IfDataCol")},
      {"<%GetDataRow(1)%>", true, fsAppMessage(13, "GetDataRow")},
      {"<%IfDataRow(x,\"a\",\"b\")%>", true, fsAppMessage(14, 1, "IfDataRow")},
      {"<%IfDataRow(1,\"a\",b)%>", true, fsAppMessage(14, 3, "IfDataRow")},
      {"<%Bad Tag%>", true, fsAppMessage(27, "Bad Tag")},
      {"<%RunDynamo(\"d\")%>", true, fsAppMessage(28)},
      {"<%NoSuchTag()%>", true, fsAppMessage(12, "NoSuchTag")},
  };
  for (const Failure& f : failures) {
    row_ = f.withRow ? &row : nullptr;
    EXPECT_EQ(expand(f.text), "<failed>") << f.text;
    EXPECT_EQ(lastMessage(), f.message) << f.text;
  }
}

TEST_F(RequestTexts, RequestValuesInMarkupAreEscaped) {
  EXPECT_EQ(expand("<option value=\"<%GetUserVar(\"name\")%>\">"),
            "<option value=\"O&#39;Brien &lt;b&gt;&amp;&quot;x&quot;\">");
  EXPECT_EQ(expand("<%FormatUserVar(\"list\",\"<li>%</li>\",\"\")%>"), "<li>a&#39;b</li><li>c</li>");
}

TEST_F(RequestTexts, SqlValuesInsideLiteralsHaveQuotesDoubled) {
  const Case cases[] = {
      {"SELECT * FROM t WHERE n = '<%GetUserVar(\"name\")%>'", "SELECT * FROM t WHERE n = 'O''Brien <b>&\"x\"'"},
      {"WHERE n IN (<%FormatUserVar(\"list\",\"'%'\",\",\")%>)", "WHERE n IN ('a''b','c')"},
      {"WHERE n = 'it''s <%GetUserVar(\"list\")%>'", "WHERE n = 'it''s a''b,c'"},
      {"WHERE id = <%GetUserVar(\"id\")%>", "WHERE id = 42"},
      {"WHERE id IN (<%GetUserVar(\"nums\")%>)", "WHERE id IN (1,2)"},
      {"WHERE id = <%GetUserVar(\"neg\")%>", "WHERE id = -1"},
      {"WHERE n = '<%GetUserVar(\"absent\")%>'", "WHERE n = ''"},
      {"SELECT 1 -- the user's\nWHERE n = '<%GetUserVar(\"list\")%>'", "SELECT 1 -- the user's\nWHERE n = 'a''b,c'"},
      {"SELECT \"it's\" /* it's */ FROM t WHERE id = <%GetUserVar(\"id\")%>",
       "SELECT \"it's\" /* it's */ FROM t WHERE id = 42"},
      {"SELECT [it's] FROM t WHERE n = '<%GetUserVar(\"list\")%>'", "SELECT [it's] FROM t WHERE n = 'a''b,c'"},
      {"SELECT `it's` FROM t WHERE n = '<%GetUserVar(\"list\")%>'", "SELECT `it's` FROM t WHERE n = 'a''b,c'"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.text, FSTextTarget::eSql), c.output) << c.text;
}

TEST_F(RequestTexts, SqlValueOutsideALiteralMustBeANumber) {
  const char* texts[] = {
      "DELETE FROM t WHERE id = <%GetUserVar(\"attack\")%>",
      "SELECT * FROM t WHERE id = <%GetUserVar(\"drop\")%>",
      "SELECT * FROM t WHERE id = <%GetUserVar(\"name\")%>",
      "SELECT * FROM t WHERE id = 'a' || <%GetUserVar(\"id\")%> || <%GetUserVar(\"attack\")%>",
      "SELECT * FROM t WHERE id IN (<%FormatUserVar(\"list\",\"%\",\",\")%>)",
      "SELECT 1 -<%GetUserVar(\"neg\")%>",
      "SELECT <%GetServerVar(\"SERVER_NAME\")%>",
      "SELECT * FROM t -- the customer's rows\nWHERE id = <%GetUserVar(\"attack\")%>",
      "SELECT \"o'clock\" FROM t WHERE id = <%GetUserVar(\"attack\")%>",
      "SELECT /* it's */ * FROM t WHERE id = <%GetUserVar(\"attack\")%>",
      "SELECT /*/ ' */ <%GetUserVar(\"attack\")%>",
      "SELECT 1 -- <%GetUserVar(\"script\")%>",
      "SELECT [it's] FROM t WHERE id = <%GetUserVar(\"attack\")%>",
      "SELECT `it's` FROM t WHERE id = <%GetUserVar(\"attack\")%>",
      // Where a backslash escapes, the literal 'a\'' is still open and the value stands outside.
      "SELECT * FROM t WHERE n = 'a\\'' OR n = '<%GetUserVar(\"list\")%>'",
      // Where a backslash escapes, it would take the closing quote into the literal.
      "SELECT * FROM t WHERE n = '<%GetUserVar(\"slash\")%>' OR id = <%GetUserVar(\"id\")%>",
      // Where "#" starts a comment, the apostrophe opens nothing.
      "SELECT * FROM t # the customer's\nWHERE id = <%GetUserVar(\"attack\")%>",
      // Where dollars quote, the apostrophe is inside that quote.
      "SELECT $$it's$$ FROM t WHERE id = <%GetUserVar(\"attack\")%>",
      // Where block comments nest, the apostrophe is still inside one.
      "SELECT /* a /* b */ it's */ id FROM t WHERE id = <%GetUserVar(\"attack\")%>",
  };
  for (const char* text : texts) {
    EXPECT_EQ(expand(text, FSTextTarget::eSql), "<failed>") << text;
    EXPECT_NE(lastMessage().find("outside a quoted literal"), std::string::npos) << lastMessage();
  }
}

TEST_F(RequestTexts, ScriptValuesCannotEndTheirArgumentOrLine) {
  const std::string script = expand("Set(\"<%GetUserVar(\"script\")%>\")", FSTextTarget::eScript);
  EXPECT_EQ(script, "Set(\"x\\\"); Evil(\\\"  Next(\\\" \")");
  std::string name;
  std::vector<std::string> arguments;
  const char* position = nullptr;
  ASSERT_TRUE(UCOParse::parseMethodCall(script, name, arguments, position));
  EXPECT_EQ(name, "Set");
  ASSERT_EQ(arguments.size(), 1u);
  std::string value;
  ASSERT_TRUE(UCOParse::getStringParam(value, arguments[0]));
  EXPECT_EQ(value, "x\"); Evil(\"  Next(\" ");
  EXPECT_EQ(std::string(position), "");
}

// Page tags in a served page: one model, one page file rewritten per case.
class PageTags : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.addPage("start", "");
    app_.model().setEntryPage("start");
    IFGDynamo* fixed = app_.model().getDynamoMgr()->addDynamo("Fixed");
    fixed->setDataHeader("<ul>");
    fixed->setDataRowFmt("<li><%GetUserVar(\"name\")%>#<%GetDataRow()%></li>");
    fixed->setDataFooter("</ul><%GetDataRow()%>");
    IFGDynamo* broken = app_.model().getDynamoMgr()->addDynamo("Broken");
    broken->setDataRowFmt("<%GetDataCol(1)%>");
    ASSERT_TRUE(app_.store());
  }

  FSTestContext& request() {
    context_ = FSTestContext{};
    context_.param("fgapp", app_.modelPath())
        .param("fgfinal", "/rep?a=1&b=2")
        .param("Name", "O'Brien <b>")
        .param("list", "a")
        .param("LIST", "b")
        .param("fgus_carried", "c<")
        .param("Yes", "yes");
    context_.cookies = {{"Session", "s1&"}, {"session", "s2"}};
    context_.serverVariables = {{"SERVER_NAME", "host"}, {"HTTP_X", "<script>"}, {"REMOTE_USER", ""}};
    return context_;
  }
  // The body of the page whose file is html.
  std::string serve(const std::string& html) {
    app_.writePage("start", html);
    request();
    EXPECT_TRUE(context_.serve());
    return context_.body;
  }

  FSTestRecorder recorder_;
  FSTestApp app_;
  FSTestContext context_;
};

TEST_F(PageTags, EachTagWritesItsOutput) {
  const Case cases[] = {
      {"<%GetUserVar(\"name\")%>", "O&#39;Brien &lt;b&gt;"},
      {"<%getuservar(\"List\")%>", "a,b"},
      {"[<%GetUserVar(\"absent\")%>]", "[]"},
      {"<%GetUserVar(\"carried\")%>", "c&lt;"},
      {"<%FormatUserVar(\"list\",\"'%'\",\", \")%>", "'a', 'b'"},
      {"<%FormatUserVar(\"list\",\"[%%%]\",\"\")%>", "[%a][%b]"},
      {"<%FormatUserVar(\"list\",\"x\",\"-\")%>", "x-x"},
      {"[<%FormatUserVar(\"absent\",\"%\",\"-\")%>]", "[]"},
      {"<%IfUserVar(\"Yes\",\"Yes\",\"T\",\"F\")%>", "F"},
      {"<%IfUserVar(\"list\",\"b\",\"T\",\"F\")%>", "T"},
      {"<%IfUserVar(\"absent\",\"\",\"T\",\"F\")%>", "T"},
      {"<%GetServerVar(\"SERVER_NAME\")%>|<%GetServerVar(\"HTTP_X\")%>|<%GetServerVar(\"NONE\")%>|",
       "host|&lt;script&gt;||"},
      {"<%GetCookieVar(\"SESSION\")%>|<%GetCookieVar(\"none\")%>|", "s1&amp;||"},
      {"<form action=\"<%GetFinalAction(1, 2)%>\">", "<form action=\"/rep?a=1&amp;b=2\">"},
      {"[<%GetErrorMsg()%>]", "[]"},
      {"<%RunDynamo(\"fixed\")%>", "<ul><li>O&#39;Brien &lt;b&gt;#0</li></ul>0"},
      {"<!--<%GetUserVar(\"list\")%>-->", "<!--a,b-->"},
  };
  for (const Case& c : cases) EXPECT_EQ(serve(c.text), c.output) << c.text;
  EXPECT_TRUE(recorder_.events().empty()) << fsgen::allText(recorder_.events());
}

// The exit page's form posts the answers and the signed script: to this server, or to a report
// server the installation names, and nowhere else however a browser reads the action.
TEST_F(PageTags, FinalActionIsAPathOrAUrlOfThisOrAListedServer) {
  app_.writePage("start", "<form action=\"<%GetFinalAction()%>\"></form>");
  ASSERT_EQ(platform::Registry::setMultiString(platform::Registry::Hive::LocalMachine, FSTestRecorder::productKey(),
                                               "Report Servers", {"Rep.example", "rep2.example:9443"}),
            platform::Registry::Success);
  struct Action {
    std::string fgfinal;
    bool written;
  };
  const Action actions[] = {
      {"/rep", true},
      {"rep/run?x=a:b", true},
      {"../rep#top", true},
      {"?x=1", true},
      {"", true},
      {"http://own.example:8080/rep", true},
      {"HTTP://OWN.example:8080/rep", true},
      {"//own.example:8080/rep", true},
      {"http://rep.example/x", true},
      {"https://rep.example:1234/x", true},  // listed without a port: any port
      {"https://rep2.example:9443/x", true},
      {"https://rep2.example/x", false},
      {"http://own.example/rep", false},  // another port of the same name
      {"//host/x", false},
      {"/\\host/x", false},
      {" //host", false},
      {"/\t/host", false},
      {"/\r\n/host", false},
      {"\\\\host/x", false},
      {"http:\\\\host", false},
      {"http://host/rep", false},
      {"https://host/rep", false},
      {"http:host/rep", false},
      {"http://own.example:8080@host/x", false},
      {"http://host\\@own.example:8080/", false},
      {"http://own.example:8080.host/x", false},
      {"http://own%2eexample:8080/x", false},
      {"javascript:alert(1)", false},
      {"JavaScript:alert(1)", false},
      {" \x01javascript:alert(1)", false},
      {"java\tscr\r\nipt:alert(1)", false},
      {"data:text/html,<script>x</script>", false},
      {"vbscript:x", false},
      {"ftp://own.example:8080/x", false},
  };
  for (const Action& a : actions) {
    recorder_.clear();
    FSTestContext context;
    context.serverVariables["HTTP_HOST"] = "own.example:8080";
    context.param("fgapp", app_.modelPath()).param("fgfinal", a.fgfinal);
    ASSERT_TRUE(context.serve());
    if (a.written) {
      EXPECT_EQ(context.body.substr(0, context.body.find("\">")), "<form action=\"" + a.fgfinal) << a.fgfinal;
      EXPECT_TRUE(recorder_.events().empty()) << a.fgfinal;
    } else {
      EXPECT_EQ(context.body, fsgen::plainErrorPage(fsUserString(2))) << a.fgfinal;
      EXPECT_TRUE(fsgen::logged(recorder_.events(), fsAppMessage(90, "GetFinalAction"))) << a.fgfinal;
    }
  }
  // Without a Host header only the listed servers are known.
  recorder_.clear();
  FSTestContext hostless;
  hostless.param("fgapp", app_.modelPath()).param("fgfinal", "http://own.example:8080/rep");
  ASSERT_TRUE(hostless.serve());
  EXPECT_TRUE(fsgen::logged(recorder_.events(), fsAppMessage(90, "GetFinalAction")));
}

TEST_F(PageTags, TestContextListsTheRequest) {
  app_.writePage("start", "<%TestContext()%>");
  FSTestContext context;
  context.param("fgapp", app_.modelPath()).param("b", "x<y");
  context.cookies = {{"c1", "v&"}};
  context.serverVariables = {{"SERVER_NAME", "host"}, {"REMOTE_USER", ""}};
  ASSERT_TRUE(context.serve());

  std::string expected =
      "<h1>Server Values</h1>\r\n<table border=2>\r\n<tr><th>Variable</th><th>Value</th></tr>\r\n";
  for (const char* variable :
       {"AUTH_TYPE", "CONTENT_LENGTH", "CONTENT_TYPE", "GATEWAY_INTERFACE", "PATH_INFO", "PATH_TRANSLATED",
        "REMOTE_ADDR", "REMOTE_HOST", "REMOTE_USER", "REMOTE_IDENT", "REQUEST_METHOD", "SCRIPT_NAME", "SERVER_NAME",
        "SERVER_PORT", "SERVER_PROTOCOL", "SERVER_SOFTWARE", "HTTP_ACCEPT", "HTTP_ACCEPT_LANGUAGE",
        "HTTP_USER_AGENT"}) {
    const std::string name = variable;
    const std::string value = name == "SERVER_NAME" ? "host" : name == "REMOTE_USER" ? "&nbsp;" : "-- NULL --";
    expected += "<tr><td>" + name + "</td><td>" + value + "</td></tr>\r\n";
  }
  expected += "</table>\r\n";
  expected += "<h1>Query Values</h1>\r\n<table border=2>\r\n<tr><th>Variable</th><th>Value</th></tr>\r\n";
  expected += "<tr><td>b</td>\r\n<td>x&lt;y</td>\r\n</tr>";
  expected += "<tr><td>fgapp</td>\r\n<td>" + app_.modelPath() + "</td>\r\n</tr>";
  expected += "</table>\r\n";
  expected += "<h1>Cookie Values</h1>\r\n<table border=2>\r\n<tr><th>Cookie</th><th>Value</th></tr>\r\n";
  expected += "<tr><td>c1</td>\r\n<td>v&amp;</td>\r\n</tr></table>\r\n";
  expected += "\r\n<p>i = 100000</p>\r\n";
  expected += "\r\n<p>" + UFCStringRes::getAppString(1) + "</p>\r\n";
  expected += "\r\n<p>" + fsUserString(1) + "</p>\r\n";
  EXPECT_EQ(context.body, expected);
  ASSERT_EQ(context.sentCookies.size(), 1u);
  EXPECT_EQ(context.sentCookies[0].name, "BITE_COOKIE");
  EXPECT_EQ(context.sentCookies[0].value, "KWRBITES");
  EXPECT_EQ(context.sentCookies[0].path, "/");
  EXPECT_EQ(context.sentCookies[0].expires, "");
  EXPECT_FALSE(context.sentCookies[0].secure);
}

TEST_F(PageTags, FailingTagGivesTheErrorPageAndLogsWhy) {
  struct Failure {
    const char* text;
    std::string message;
  };
  const Failure failures[] = {
      {"<%NoSuch()%>", fsAppMessage(12, "NoSuch")},
      {"<%GetUserVar(x)%>", fsAppMessage(14, 1, "GetUserVar")},
      {"<%GetCookieVar(\"a\",\"b\")%>", fsAppMessage(13, "GetCookieVar")},
      {"<%FormatUserVar(\"a\",\"b\",c)%>", fsAppMessage(14, 3, "FormatUserVar")},
      {"<%IfUserVar(\"a\",\"b\",\"c\")%>", fsAppMessage(13, "IfUserVar")},
      {"<%RunDynamo(\"missing\")%>", fsAppMessage(29, "missing")},
      {"<%RunDynamo(\"Broken\")%>", fsAppMessage(68, "GetDataCol")},
      {"<%RunDynamo(\"Broken\")%>", fsAppMessage(65, "Broken")},
  };
  for (const Failure& f : failures) {
    recorder_.clear();
    EXPECT_EQ(serve(std::string("before ") + f.text), fsgen::plainErrorPage(fsUserString(2))) << f.text;
    EXPECT_TRUE(fsgen::logged(recorder_.events(), f.message)) << f.text << "\n" << fsgen::allText(recorder_.events());
  }
}

TEST_F(PageTags, ScriptBlockValuesStayInsideTheirArgument) {
  app_.model().setExitPage("start");
  IFGScriptBlock* block = app_.model().getScriptMgr()->addBlock(-1);
  block->setScript("Title(\"<%GetUserVar(\"name\")%>\")");
  ASSERT_TRUE(app_.store());
  app_.writePage("start", "<form></form>");
  FSTestContext context;
  context.param("fgapp", app_.modelPath()).param("fgmode", "test").param("name", "a\"b\r\nEvil()\\");
  ASSERT_TRUE(context.serve());
  EXPECT_NE(context.body.find("<!-- start generated script\r\n'##1\r\nTitle(\"a\\\"b  Evil() \")\r\n\r\n"
                              "end generated script -->"),
            std::string::npos)
      << context.body;
}

}  // namespace
