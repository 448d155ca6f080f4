/*
 * Tests the JSON wrapper used for reports, the check that decides whether a service reply confirms
 * a report, and the duration, byte-size and local-time formatters. Each JSON test builds or parses
 * a CJsonObject and then checks ToString, GetErrMsg and IsEmpty together. The table tests fix the
 * exact printed text and error message for each input. The read table also passes every raw text
 * to IsConfirmingReply, so the reader and the reply check are held to the same cases.
 */
#include "report/CJsonObject.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <functional>
#include <string>

#include "report/ReportFormat.h"
#include "report/ReportPoster.h"

namespace orvane {
namespace {

// Keys print in the order they were added, not sorted, and each successful Add returns true.
TEST(ReportJsonTest, BuildsCompactObjectsInKeyOrder) {
  CJsonObject json;
  EXPECT_TRUE(json.IsEmpty());
  // An object with no data prints as an empty string, not as "{}".
  EXPECT_EQ(json.ToString(), "");
  EXPECT_TRUE(json.Add("version", 1015));
  EXPECT_TRUE(json.Add("b", std::string("x \"quoted\"")));
  EXPECT_TRUE(json.Add("a", "ü"));
  CJsonObject nested;
  nested.Add("res", 1);
  EXPECT_TRUE(json.Add("nested", nested));
  // Add stores a copy of a nested object, so "later" never appears in the printed text below.
  nested.Add("later", 2);  // the attached copy does not change
  EXPECT_FALSE(json.IsEmpty());
  EXPECT_EQ(json.ToString(), R"({"version":1015,"b":"x \"quoted\"","a":"ü","nested":{"res":1}})");
}

// The first AddArrayItem makes an object an array, and the first Add makes it an object. After
// that, a call of the other kind fails, sets GetErrMsg and leaves the contents as they were.
TEST(ReportJsonTest, ArraysAndTheirErrors) {
  CJsonObject item;
  item.Add("invalid", 1);
  CJsonObject array;
  EXPECT_TRUE(array.AddArrayItem(item));
  EXPECT_TRUE(array.AddArrayItem(item));
  EXPECT_EQ(array.ToString(), R"([{"invalid":1},{"invalid":1}])");
  EXPECT_FALSE(array.Add("key", 1));
  EXPECT_EQ(array.GetErrMsg(), "not a json object! json array?");

  CJsonObject object;
  object.Add("key", 1);
  EXPECT_FALSE(object.AddArrayItem(item));
  EXPECT_EQ(object.GetErrMsg(), "not a json array! json object?");

  CJsonObject empty;
  // An empty CJsonObject cannot be a value. The call fails with the null message and the object
  // still holds only "key".
  EXPECT_FALSE(object.Add("nothing", empty));
  EXPECT_EQ(object.GetErrMsg(), "json data is null!");
}

// Get into a CJsonObject copies out a sub-value. Get into a bool succeeds only when the stored
// value is a JSON true or false.
TEST(ReportJsonTest, ParseAndGet) {
  CJsonObject json(R"({"result":{"res":true,"n":1},"flag":false})");
  ASSERT_FALSE(json.IsEmpty());
  CJsonObject result;
  ASSERT_TRUE(json.Get("result", result));
  EXPECT_EQ(result.ToString(), R"({"res":true,"n":1})");
  bool value = false;
  EXPECT_TRUE(result.Get("res", value));
  EXPECT_TRUE(value);
  EXPECT_TRUE(json.Get("flag", value));
  EXPECT_FALSE(value);
  value = true;
  // A failed Get leaves its target untouched, so value is still true from the line above.
  EXPECT_FALSE(result.Get("n", value));  // a number is not a boolean
  EXPECT_TRUE(value);
  EXPECT_FALSE(result.Get("missing", value));
  EXPECT_FALSE(json.Get("missing", result));

  // A failed Parse also empties the object that was filled before. Its message is a fixed prefix
  // followed by the text from where reading stopped, here the closing brace after the trailing
  // comma.
  EXPECT_FALSE(json.Parse(R"({"a":1,})"));
  EXPECT_TRUE(json.IsEmpty());
  // rfind with position 0 equals 0 only when the message starts with the prefix.
  EXPECT_EQ(json.GetErrMsg().rfind("prase json string error at ", 0), 0u) << json.GetErrMsg();
  EXPECT_NE(json.GetErrMsg().find("}"), std::string::npos) << json.GetErrMsg();
}

// Copy construction is deep: adding "b" to the copy does not reach first. Moving keeps the
// moved-from contents in the new object.
TEST(ReportJsonTest, CopiesAreIndependent) {
  CJsonObject first;
  first.Add("a", 1);
  CJsonObject second = first;
  second.Add("b", 2);
  EXPECT_EQ(first.ToString(), R"({"a":1})");
  EXPECT_EQ(second.ToString(), R"({"a":1,"b":2})");
  CJsonObject moved = std::move(second);
  EXPECT_EQ(moved.ToString(), R"({"a":1,"b":2})");
}

// The texts below were recorded from the reports' earlier JSON library (cJSON
// 1.7.15), which the service has always received; they must not change.

struct PrintCase {
  // Label streamed with a failed expectation.
  const char* name;
  // Runs on a fresh default object.
  std::function<void(CJsonObject&)> build;
  // Expected ToString after build.
  const char* text;
  // Expected GetErrMsg after build, empty when no call in build failed.
  const char* error;
};

TEST(ReportJsonTest, PrintsTheRecordedTexts) {
  const PrintCase cases[] = {
      {"escaped characters",
       [](CJsonObject& j) { j.Add("s", "quote\" backslash\\ slash/ \b\f\n\r\t ctrl\x01\x1f del\x7f"); },
       "{\"s\":\"quote\\\" backslash\\\\ slash/ \\b\\f\\n\\r\\t ctrl\\u0001\\u001f del\x7f\"}", ""},
      {"UTF-8 and bytes that are not",
       [](CJsonObject& j) {
         // Bytes at or above 0x80 are copied through unescaped, whether or not they form valid
         // multi-byte sequences; the "bad" value shows this.
         j.Add("u", "\xc3\xbc\xe4\xb8\xad\xf0\x9f\x98\x80");
         j.Add("bad", "\xff\xfe");
       },
       "{\"u\":\"\xc3\xbc\xe4\xb8\xad\xf0\x9f\x98\x80\",\"bad\":\"\xff\xfe\"}", ""},
      {"zero bytes end texts",
       [](CJsonObject& j) {
         // A zero byte ends a value and also a key: "a\0b" prints as "a" and the key "k\0x" as
         // "k".
         j.Add("nul", std::string("a\0b", 3));
         j.Add(std::string("k\0x", 3), 1);
       },
       "{\"nul\":\"a\",\"k\":1}", ""},
      {"keys are escaped",
       [](CJsonObject& j) {
         j.Add("k\"ey\n\x02", 1);
         j.Add("", 2);
       },
       "{\"k\\\"ey\\n\\u0002\":1,\"\":2}", ""},
      {"integers",
       [](CJsonObject& j) {
         j.Add("zero", 0);
         j.Add("minus", -1);
         // INT_MIN and INT_MAX print in full, with no exponent form.
         j.Add("min", INT_MIN);
         j.Add("max", INT_MAX);
         j.Add("v", 1015);
       },
       "{\"zero\":0,\"minus\":-1,\"min\":-2147483648,\"max\":2147483647,\"v\":1015}", ""},
      {"a key added twice",
       [](CJsonObject& j) {
         // Add never replaces a key. A repeated key is written again at the end, so the text holds
         // "a" twice.
         j.Add("a", 1);
         j.Add("b", 2);
         j.Add("a", "again");
       },
       "{\"a\":1,\"b\":2,\"a\":\"again\"}", ""},
      {"empty nested values",
       [](CJsonObject& j) {
         // Parsed "{}" and "[ ]" are not empty objects, so they can be added. The space inside the
         // brackets is not kept.
         j.Add("obj", CJsonObject("{}"));
         j.Add("arr", CJsonObject("[ ]"));
       },
       "{\"obj\":{},\"arr\":[]}", ""},
      {"nested parsed values",
       [](CJsonObject& j) {
         j.Add("n", CJsonObject("1.5"));
         j.Add("s", CJsonObject("\"t\\u00e9\""));
         j.Add("l", CJsonObject("[true,null,1e999]"));
       },
       "{\"n\":1.5,\"s\":\"t\xc3\xa9\",\"l\":[true,null,null]}", ""},
      {"array of every kind",
       [](CJsonObject& j) {
         CJsonObject o;
         o.Add("k", -5);
         // Array items may be objects, strings, numbers or arrays, mixed in one array.
         j.AddArrayItem(o);
         j.AddArrayItem(CJsonObject("\"s\""));
         j.AddArrayItem(CJsonObject("0.1"));
         j.AddArrayItem(CJsonObject("[]"));
       },
       "[{\"k\":-5},\"s\",0.1,[]]", ""},
      {"a key on an array",
       [](CJsonObject& j) {
         // The first AddArrayItem made j an array, so Add fails and the text stays "[1]".
         j.AddArrayItem(CJsonObject("1"));
         j.Add("k", 1);
       },
       "[1]", "not a json object! json array?"},
      {"a key on a parsed number",
       [](CJsonObject& j) {
         // A parsed scalar is neither object nor array. Add on it fails with the same message as
         // on an array.
         j.Parse("7");
         j.Add("k", 1);
       },
       "7", "not a json object! json array?"},
      {"an item on a parsed string",
       [](CJsonObject& j) {
         // AddArrayItem on a parsed string fails with the message used for objects.
         j.Parse("\"s\"");
         j.AddArrayItem(CJsonObject("1"));
       },
       "\"s\"", "not a json array! json object?"},
      {"an empty item", [](CJsonObject& j) { j.AddArrayItem(CJsonObject()); }, "[]", "json data is null!"},
      {"an item that failed to parse",
       [](CJsonObject& j) {
         j.Add("a", 1);
         // The unparsable "{" gives an empty object, so adding it fails like adding a default one.
         // The earlier "a" stays, and the inner parse error does not become the outer message.
         j.Add("b", CJsonObject("{"));
       },
       "{\"a\":1}", "json data is null!"},
  };
  for (const PrintCase& row : cases) {
    CJsonObject json;
    row.build(json);
    EXPECT_EQ(json.ToString(), row.text) << row.name;
    // GetErrMsg reports the failed call from build and is empty when every call succeeded.
    EXPECT_EQ(json.GetErrMsg(), row.error) << row.name;
  }
}

// One input text for Parse, with the results expected from the reader and the reply check.
struct ReadCase {
  const char* name;
  std::string text;
  bool parses;
  bool confirms;  // as a reply of the statistics service
  // ToString after Parse; empty when the parse failed.
  std::string printed;
  // GetErrMsg after Parse: the prefix plus the unread tail of the text.
  std::string error;
};

// Only the first value is read, and anything after it is ignored, including a second value or text
// after a zero byte. Leading white space, control bytes, a zero byte and a byte order mark before
// an object are skipped. After a byte order mark, the text "1" is refused with the whole text as
// the error tail. Numbers such as 01, 1. and -.5 are accepted. Doubles print briefly where
// possible: 0.30000000000000004 prints as 0.3, but 123456789012345678901234567890 as
// 1.2345678901234568e+29.
TEST(ReportJsonTest, ReadsAsTheRecordedReader) {
  // In the failing rows, the error tail starts at the character the reader stopped on, for example
  // ".3]" for "[1.2.3]" and ":1}" for "{a:1}".
  const ReadCase cases[] = {
      {"reply", "{\"result\":{\"res\":true}}", true, true, "{\"result\":{\"res\":true}}", ""},
      {"white space of every kind", " \t\r\n{ \"result\" : { \"res\" : true } } \n", true, true, "{\"result\":{\"res\":true}}", ""},
      {"byte order mark", "\xef\xbb\xbf{\"result\":{\"res\":true}}", true, true, "{\"result\":{\"res\":true}}", ""},
      {"byte order mark before a short text", "\xef\xbb\xbf" "1", false, false, "", "prase json string error at \xef\xbb\xbf" "1"},
      {"control bytes count as white space", "\x01\x1f{\"a\":1}\x7f", true, false, "{\"a\":1}", ""},
      {"text after the value", "{\"a\":1} trailing", true, false, "{\"a\":1}", ""},
      {"a second value after the first", "{\"a\":1}{\"b\":2}", true, false, "{\"a\":1}", ""},
      {"empty", "", false, false, "", "prase json string error at "},
      {"only white space", "   ", false, false, "", "prase json string error at  "},
      {"zero byte after the value", std::string("{\"a\":1}\x00garbage", 15), true, false, "{\"a\":1}", ""},
      {"zero byte before the value", std::string("\x00{\"a\":1}", 8), true, false, "{\"a\":1}", ""},
      {"object not closed", "{\"a\":1", false, false, "", "prase json string error at 1"},
      {"object not closed after white space", "{\"a\":1  ", false, false, "", "prase json string error at  "},
      {"array not closed", "[1", false, false, "", "prase json string error at 1"},
      {"lone bracket", "[", false, false, "", "prase json string error at ["},
      {"comma before the object end", "{\"a\":1,}", false, false, "", "prase json string error at }"},
      {"comma before the array end", "[1,]", false, false, "", "prase json string error at ]"},
      {"empty array with space", "[ ]", true, false, "[]", ""},
      {"empty object with space", "{ }", true, false, "{}", ""},
      {"colon missing", "{\"a\" 1}", false, false, "", "prase json string error at 1}"},
      {"key without quotes", "{a:1}", false, false, "", "prase json string error at :1}"},
      {"single quotes", "{'a':1}", false, false, "", "prase json string error at a':1}"},
      {"integers", "[0,-0,1,-1,2147483647,2147483648,-2147483648,-2147483649,4294967296,1015]", true, false, "[0,-0,1,-1,2147483647,2147483648,-2147483648,-2147483649,4294967296,1015]", ""},
      {"doubles", "[1.5,-1.5,0.1,0.30000000000000004,1e20,1E-7,3e9,123456789012345678901234567890,1.7976931348623157e308,5e-324,2.5e-3,100.0,-0.0,1e999,-1e999,2147483647.5,-2147483648.5]", true, false, "[1.5,-1.5,0.1,0.3,1e+20,1e-07,3000000000,1.2345678901234568e+29,1.79769313486232e+308,4.94065645841247e-324,0.0025,100,-0,null,null,2147483647.5,-2147483648.5]", ""},
      {"leading zero", "[01]", true, false, "[1]", ""},
      {"point without fraction", "[1.]", true, false, "[1]", ""},
      {"minus point", "[-.5]", true, false, "[-0.5]", ""},
      {"point first", "[.5]", false, false, "", "prase json string error at .5]"},
      {"plus sign", "[+1]", false, false, "", "prase json string error at +1]"},
      {"minus alone", "[-]", false, false, "", "prase json string error at -]"},
      {"exponent without digits", "[1e]", false, false, "", "prase json string error at e]"},
      {"exponent sign without digits", "[1e+]", false, false, "", "prase json string error at e+]"},
      {"hexadecimal", "[0x10]", false, false, "", "prase json string error at x10]"},
      {"minus inside", "[1-2]", false, false, "", "prase json string error at -2]"},
      {"two minus signs", "[--1]", false, false, "", "prase json string error at --1]"},
      {"two points", "[1.2.3]", false, false, "", "prase json string error at .3]"},
      {"two exponents", "[1e5e5]", false, false, "", "prase json string error at e5]"},
      {"seventy digits", "[1111111111111111111111111111111111111111111111111111111111111111111111]", true, false, "[1.1111111111111112e+69]", ""},
      {"number at the top", "42", true, false, "42", ""},
      {"number at the top with text after", "42abc", true, false, "42", ""},
      {"escapes", "[\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"]", true, false, "[\"a\\\"b\\\\c/d\\b\\f\\n\\r\\t\"]", ""},
      {"unicode escapes", "[\"\\u00e9\\u4E2D\\ud83d\\ude00\\u007f\\u001f\"]", true, false, "[\"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\x7f\\u001f\"]", ""},
      {"escaped zero cuts the string", "[\"ab\\u0000cd\"]", true, false, "[\"ab\"]", ""},
      {"bad hex digits give a zero", "[\"ab\\uzzzzcd\"]", true, false, "[\"ab\"]", ""},
      {"high surrogate alone", "[\"\\ud800\"]", false, false, "", "prase json string error at \\ud800\"]"},
      {"low surrogate alone", "[\"\\udc00\"]", false, false, "", "prase json string error at \\udc00\"]"},
      {"high surrogate then letter", "[\"\\ud800\\u0041\"]", false, false, "", "prase json string error at \\ud800\\u0041\"]"},
      {"short unicode escape", "[\"\\u00\"]", false, false, "", "prase json string error at \\u00\"]"},
      {"unknown escape", "[\"\\x41\"]", false, false, "", "prase json string error at \\x41\"]"},
      {"raw control bytes in a string", "[\"a\tb\x01" "c\nd\"]", true, false, "[\"a\\tb\\u0001c\\nd\"]", ""},
      {"raw UTF-8", "[\"\xc3\xbc\xe4\xb8\xad\xf0\x9f\x98\x80\"]", true, false, "[\"\xc3\xbc\xe4\xb8\xad\xf0\x9f\x98\x80\"]", ""},
      {"bytes that are not UTF-8", "[\"\xff\xfe\xc3\"]", true, false, "[\"\xff\xfe\xc3\"]", ""},
      {"string not closed", "[\"abc]", false, false, "", "prase json string error at abc]"},
      {"backslash at the end", "[\"abc\\", false, false, "", "prase json string error at abc\\"},
      {"escaped zero in a key", "{\"a\\u0000b\":1,\"c\":2}", true, false, "{\"a\":1,\"c\":2}", ""},
      {"literals", "[true,false,null]", true, false, "[true,false,null]", ""},
      {"literal with text after", "truex", true, false, "true", ""},
      {"literal cut short", "nul", false, false, "", "prase json string error at nul"},
      {"literal in capitals", "True", false, false, "", "prase json string error at True"},
      {"literal cut short in an array", "[tru]", false, false, "", "prase json string error at tru]"},
      {"null at the top", "null", true, false, "null", ""},
      {"string at the top", "\"str\"", true, false, "\"str\"", ""},
      {"keys twice", "{\"a\":1,\"b\":2,\"a\":3}", true, false, "{\"a\":1,\"b\":2,\"a\":3}", ""},
      {"reply after control bytes", "\x01\x02{\"result\":{\"res\":true}}", true, true, "{\"result\":{\"res\":true}}", ""},
      {"reply with text after it", "{\"result\":{\"res\":true}}<br>Notice: done", true, true, "{\"result\":{\"res\":true}}", ""},
      {"reply whose res is given twice", "{\"result\":{\"res\":false,\"res\":true}}", true, false, "{\"result\":{\"res\":false,\"res\":true}}", ""},
      {"reply whose result is given twice", "{\"result\":{\"res\":true},\"result\":{\"res\":false}}", true, true, "{\"result\":{\"res\":true},\"result\":{\"res\":false}}", ""},
      {"reply with raw control bytes in a string", "{\"msg\":\"a\tb\x01\",\"result\":{\"res\":true}}", true, true, "{\"msg\":\"a\\tb\\u0001\",\"result\":{\"res\":true}}", ""},
      {"reply with bytes that are not UTF-8", "{\"msg\":\"\xff\",\"result\":{\"res\":true}}", true, true, "{\"msg\":\"\xff\",\"result\":{\"res\":true}}", ""},
      {"reply with a number written 01", "{\"n\":01,\"result\":{\"res\":true}}", true, true, "{\"n\":1,\"result\":{\"res\":true}}", ""},
      {"reply with res in capitals", "{\"result\":{\"res\":True}}", false, false, "", "prase json string error at True}}"},
      {"reply cut short", "{\"result\":{\"res\":true}", false, false, "", "prase json string error at }"},
      {"reply with a trailing comma", "{\"result\":{\"res\":true},}", false, false, "", "prase json string error at }"},
  };
  // Every row uses a fresh object, so IsEmpty tracks only this row's parse result.
  for (const ReadCase& row : cases) {
    CJsonObject json;
    EXPECT_EQ(json.Parse(row.text), row.parses) << row.name;
    EXPECT_EQ(json.IsEmpty(), !row.parses) << row.name;
    EXPECT_EQ(json.ToString(), row.printed) << row.name;
    EXPECT_EQ(json.GetErrMsg(), row.error) << row.name;
    // The reply check works on the raw text and confirms only when the first "result" holds a
    // first "res" that is literally true. With res given twice as false then true, the reply does
    // not confirm.
    EXPECT_EQ(IsConfirmingReply(row.text), row.confirms) << row.name;
  }
}

// 1000 levels are read, the 1001st is refused where it opens.
TEST(ReportJsonTest, NestingDepthLimit) {
  // The opening, innermost and closing pieces of one kind of nesting.
  struct Row {
    std::string open, inner, close;
  };
  const Row rows[] = {{"[", "[]", "]"}, {"{\"a\":", "{}", "}"}};
  for (const Row& row : rows) {
    std::string prefix;
    std::string suffix;
    // 999 openings plus the inner value's own bracket make the 1000 levels that still parse.
    for (int i = 0; i < 999; ++i) {
      prefix += row.open;
      suffix += row.close;
    }
    const std::string deepest = prefix + row.inner + suffix;
    CJsonObject json;
    EXPECT_TRUE(json.Parse(deepest)) << row.inner;
    EXPECT_EQ(json.ToString(), deepest);
    // One more opening moves the inner value to level 1001. The error tail therefore starts at the
    // inner value, just after prefix and one row.open.
    const std::string tooDeep = prefix + row.open + row.inner + row.close + suffix;
    EXPECT_FALSE(json.Parse(tooDeep)) << row.inner;
    EXPECT_EQ(json.GetErrMsg(), "prase json string error at " + tooDeep.substr(prefix.size() + row.open.size()));
  }
}

// Get takes the first of a repeated key. A key cut by an escaped zero matches its part before the
// zero. Get on an array finds nothing. A bool Get on a non-bool fails and leaves flag false.
TEST(ReportJsonTest, GetFindsTheFirstOfAKeyGivenTwice) {
  struct Row {
    const char* text;
    const char* key;
    // gotValue and value are for the Get into a CJsonObject, gotBool and flag for the Get into a
    // bool.
    bool gotValue;
    const char* value;
    bool gotBool;
    bool flag;
  };
  const Row rows[] = {
      {"{\"a\":{\"x\":1},\"a\":{\"x\":2}}", "a", true, "{\"x\":1}", false, false},
      {"{\"a\\u0000b\":true}", "a", true, "true", true, true},
      {"{\"a\":\"s\"}", "a", true, "\"s\"", false, false},
      {"{\"a\":[1,{\"b\":2.50}]}", "a", true, "[1,{\"b\":2.5}]", false, false},
      {"[{\"a\":1}]", "a", false, "", false, false},
      {"{\"a\":{\"x\":1},\"b\":false,\"b\":true}", "b", true, "false", true, false},
  };
  for (const Row& row : rows) {
    // Get is called on a const object, so both overloads must be const.
    const CJsonObject json(row.text);
    CJsonObject value;
    bool flag = false;
    EXPECT_EQ(json.Get(row.key, value), row.gotValue) << row.text;
    EXPECT_EQ(value.ToString(), row.value) << row.text;
    EXPECT_EQ(json.Get(row.key, flag), row.gotBool) << row.text;
    EXPECT_EQ(flag, row.flag) << row.text;
  }
}

// Only a JSON true under "res" inside "result" confirms. A number, a string, a missing level or a
// text that is not JSON all fail.
TEST(ReportReplyTest, OnlyATrueResConfirms) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"result":{"res":true}})", true},
      {R"({"result":{"res":true},"more":1})", true},
      {R"({"result":{"res":1}})", false},
      {R"({"result":{"res":"true"}})", false},
      {R"({"result":{"res":false}})", false},
      {R"({"result":{}})", false},
      {R"({"res":true})", false},
      {R"({"result":true})", false},
      {"thank you", false},
      {"", false},
  };
  for (const auto& [reply, confirms] : cases) EXPECT_EQ(IsConfirmingReply(reply), confirms) << reply;
}

// Hours are not limited to two digits: 360000 s gives 100:00:00. 3725 s is 1 h 2 min 5 s, so
// 01:02:05. A negative input gives an empty string.
TEST(ReportFormatTest, Durations) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {3725, "01:02:05"}, {0, "00:00:00"}, {59, "00:00:59"}, {360000, "100:00:00"}, {-1, ""},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatDuration(seconds), text) << seconds;
}

// Up to 1024 bytes print whole with "Byte". Above that, the value is divided by 1024 and printed
// with two decimals in KB, and above 1048576 in MB. So 1048576 is 1024.00KB and 3670016 is 3.50MB.
TEST(ReportFormatTest, ByteSizes) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {1048576, "1024.00KB"}, {1048577, "1.00MB"}, {1024, "1024Byte"}, {1025, "1.00KB"},
      {0, "0Byte"},           {-5, "-5Byte"},      {3145728 + 524288, "3.50MB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatByteSize(bytes), text) << bytes;
}

// The value depends on the clock, so only the shape is checked: digits where the pattern has 'd',
// and the literal separators elsewhere.
TEST(ReportFormatTest, LocalTimeShape) {
  const std::string text = FormatLocalTime();
  const std::string shape = "dddd-dd-dd_dd:dd:dd";
  ASSERT_EQ(text.size(), shape.size()) << text;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd') {
      // The cast avoids passing a negative char to isdigit, which is undefined.
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[i]))) << text;
    } else {
      EXPECT_EQ(text[i], shape[i]) << text;
    }
  }
}

}  // namespace
}  // namespace orvane
