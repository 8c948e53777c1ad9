/*
 * Tests the request wrapper over a fake context that supplies parameters, cookies and server
 * variables and counts how often the lists are read. The cases cover name lookup without regard to
 * case, the order of repeated names, reading each list once, and the result for absent names.
 */
#include "CWBHttpRequest.h"

#include <gtest/gtest.h>

#include "FSTestContext.h"

TEST(CWBHttpRequest, FirstOccurrenceWinsAndAllStayInArrivalOrder) {
  FSTestContext context{{"Color", "red"}, {"color", "blue"}};
  CWBHttpRequest request(context);
  std::string value;
  ASSERT_TRUE(request.getParameter("COLOR", value));
  EXPECT_EQ(value, "red");
  std::vector<std::pair<std::string, std::string>> listed(request.getParameters().begin(),
                                                          request.getParameters().end());
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{{"Color", "red"}, {"color", "blue"}}));
}

TEST(CWBHttpRequest, NamesIterateCaseInsensitivelyEqualNamesInArrivalOrder) {
  FSTestContext context{{"b", "1"}, {"A", "2"}, {"a", "3"}, {"_x", "4"}};
  CWBHttpRequest request(context);
  std::string order;
  for (const auto& [name, value] : request.getParameters()) order += name + "=" + value + ";";
  // The underscore comes first because names compare as lower case: "_" is 0x5F, after "A" at 0x41
  // but before "a" at 0x61.
  EXPECT_EQ(order, "_x=4;A=2;a=3;b=1;");
}

TEST(CWBHttpRequest, ListsAreFetchedOnce) {
  FSTestContext context{{"a", "1"}};
  context.cookies = {{"Session", "s1"}, {"session", "s2"}};
  CWBHttpRequest request(context);
  request.getParameters();
  std::string value;
  request.getParameter("a", value);
  EXPECT_EQ(request.getParameters().size(), 1u);
  // Three accesses, two of the whole list and one by name, cost one read of the context.
  EXPECT_EQ(context.parameterReads, 1);
  ASSERT_TRUE(request.getCookie("SESSION", value));
  EXPECT_EQ(value, "s1");
  request.getCookies();
  EXPECT_EQ(context.cookieReads, 1);
}

TEST(CWBHttpRequest, AbsentNamesLeaveTheOutputAlone) {
  FSTestContext context{{"ab", "1"}, {"b", "2"}};
  context.serverVariables["SERVER_NAME"] = "host";
  CWBHttpRequest request(context);
  std::string value = "kept";
  // Both names are near misses of "ab", one a prefix and one an extension, so a lookup that
  // accepted a partial match would fail here.
  EXPECT_FALSE(request.getParameter("a", value));
  EXPECT_FALSE(request.getParameter("abc", value));
  EXPECT_FALSE(request.getCookie("a", value));
  EXPECT_EQ(value, "kept");
  std::string server;
  EXPECT_TRUE(request.getServerVariable("SERVER_NAME", server));
  EXPECT_EQ(server, "host");
  std::string missing;
  EXPECT_FALSE(request.getServerVariable("REMOTE_USER", missing));
}

TEST(CWBHttpRequest, HtmlHeaderGoesOutOnce) {
  FSTestContext context;
  CWBHttpRequest request(context);
  EXPECT_TRUE(request.sendHtmlHeader());
  EXPECT_EQ(context.headers, "content-type: text/html\r\n");
  EXPECT_FALSE(request.sendHtmlHeader());
}
