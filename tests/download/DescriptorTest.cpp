// Reading the download descriptor: XML access, validation order and result
// codes, the "already downloaded" check, and the three ways in.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "download/Md5.h"
#include "download/XMLParse.h"
#include "platform/Resources.h"
#include "tests/download/DownloaderTestSupport.h"
#include "tests/support/MirrorFixture.h"
#include "tests/support/TempHome.h"

namespace orvane::test {
namespace {

// Two fixed 32-character upper-case hex strings with no meaning of their own. The default
// descriptor lists them alternately, so a test can tell which item became the whole-file digest
// and which became chunk digests.
const std::string kDigestA = "0123456789ABCDEF0123456789ABCDEF";
const std::string kDigestB = "FEDCBA9876543210FEDCBA9876543210";

// Parts of a descriptor; std::nullopt leaves an attribute out.
struct DescriptorText {
  // With these defaults the descriptor loads: version 1, a size of 3000000 bytes, two URLs and
  // four digests.
  std::optional<std::string> version = "1";
  std::optional<std::string> size = "3000000";
  std::optional<std::string> urlCount;    // defaults to urls.size()
  // Two URLs on different hosts. Single entries are overwritten by the cases that probe the
  // per-URL length limit.
  std::vector<std::string> urls = {"http://dl1.example/download/p.exe", "http://dl2.example/download/p.exe"};
  std::optional<std::string> hashCount;   // defaults to hashes.size()
  // The first item is read as the digest of the whole file, and the rest, in order, as chunk
  // digests (see ReadsEveryFieldIntoTheRecord).
  std::vector<std::string> hashes = {kDigestA, kDigestB, kDigestA, kDigestB};

  // Builds the descriptor text. A download element carries optional size and version attributes. A
  // url element has the declared count in its size attribute, followed by item_0, item_1 and so
  // on, each with a value attribute. A hash element is laid out the same way. Counts are written
  // independently of the items, so a count of 3 over two items describes a list with a gap. With
  // the defaults this gives url size="2" with item_0 and item_1, and hash size="4" with item_0 to
  // item_3.
  std::string Xml() const {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<download name=\"p.exe\"";
    if (size) xml << " size=\"" << *size << "\"";
    if (version) xml << " version=\"" << *version << "\"";
    // The URL count can be made non-numeric but can never be left out, unlike the hash count
    // below.
    xml << ">\n  <url size=\"" << urlCount.value_or(std::to_string(urls.size())) << "\">\n";
    for (std::size_t i = 0; i < urls.size(); ++i) xml << "    <item_" << i << " value=\"" << urls[i] << "\"/>\n";
    xml << "  </url>\n  <hash";
    // The string "-" marks that the hash size attribute is left out entirely. std::nullopt still
    // writes the item count.
    if (hashCount != std::optional<std::string>("-")) {
      xml << " size=\"" << hashCount.value_or(std::to_string(hashes.size())) << "\"";
    }
    xml << ">\n";
    for (std::size_t i = 0; i < hashes.size(); ++i) xml << "    <item_" << i << " value=\"" << hashes[i] << "\"/>\n";
    xml << "  </hash>\n</download>\n";
    return xml.str();
  }
};

// Gives each URL its own host, dl0 to dl(count-1), so the order in which they land in the record
// can be checked.
std::vector<std::string> ManyUrls(int count) {
  std::vector<std::string> urls;
  for (int i = 0; i < count; ++i) urls.push_back("http://dl" + std::to_string(i) + ".example/download/p.exe");
  return urls;
}

// ---- XML access ----

TEST(DescriptorXmlTest, AttributePathPutsXmlattrBeforeTheLastPart) {
  // The attribute goes under "<xmlattr>" in front of the final dotted part. A path without a dot
  // has no attribute part and maps to an empty result.
  EXPECT_EQ(XMLParse::AttributePath("download.size"), "download.<xmlattr>.size");
  EXPECT_EQ(XMLParse::AttributePath("download.url.item_3.value"), "download.url.item_3.<xmlattr>.value");
  EXPECT_EQ(XMLParse::AttributePath("download"), "");
}

TEST(DescriptorXmlTest, GettersReadAttributesAndReportMissingValues) {
  XMLParse xml;
  // Each attribute probes one rule of GetInt or GetString: in range, negative, beyond the int
  // range, not a number, the value -9999999, text in an attribute, and an empty attribute.
  const std::string text =
      "<root a=\"12\" neg=\"-5\" big=\"99999999999\" word=\"x7\" sentinel=\"-9999999\" padded=\" 8 \">"
      "<child v=\"text\" s=\"{__see_it_is_read_string_failed_}\" e=\"\"/></root>";
  ASSERT_TRUE(xml.LoadFromText(text.c_str(), text.size()));

  struct IntCase {
    const char* path;
    std::optional<int> expected;
  };
  // GetInt succeeds only for 12 and -5. It fails on a value beyond the int range, a non-number,
  // -9999999, an absent attribute, a path naming an element, a text attribute and an unknown root.
  const IntCase ints[] = {
      {"root.a", 12},        {"root.neg", -5},         {"root.big", std::nullopt}, {"root.word", std::nullopt},
      {"root.sentinel", std::nullopt}, {"root.none", std::nullopt}, {"root", std::nullopt},
      {"root.child.v", std::nullopt}, {"nothing.a", std::nullopt},
  };
  for (const IntCase& c : ints) {
    // 4242 is a marker. A failed read must leave the caller's variable as it was, so after a
    // failure the value is still 4242.
    int value = 4242;
    EXPECT_EQ(xml.GetInt(c.path, value), c.expected.has_value()) << c.path;
    EXPECT_EQ(value, c.expected.value_or(4242)) << c.path;
  }

  struct StringCase {
    const char* path;
    std::optional<std::string> expected;
  };
  // GetString returns any present attribute as text, including a number and the empty string. It
  // fails on the marker value held in s, on an absent attribute and on an element path.
  const StringCase strings[] = {
      {"root.child.v", "text"}, {"root.child.e", ""}, {"root.a", "12"},
      {"root.child.s", std::nullopt}, {"root.child.none", std::nullopt}, {"root", std::nullopt},
  };
  for (const StringCase& c : strings) {
    // "unchanged" plays the same role as 4242 above: a failure must not touch the output.
    std::string value = "unchanged";
    EXPECT_EQ(xml.GetString(c.path, value), c.expected.has_value()) << c.path;
    EXPECT_EQ(value, c.expected.value_or("unchanged")) << c.path;
  }
}

TEST(DescriptorXmlTest, LoadFromTextRejectsBadXmlAndStopsAtNul) {
  XMLParse xml;
  // The url element is never closed, so the text is not well-formed and loading fails.
  const char bad[] = "<download size=\"1\"><url></download>";
  EXPECT_FALSE(xml.LoadFromText(bad, sizeof bad - 1));
  // A null pointer is refused even when the length is non-zero.
  EXPECT_FALSE(xml.LoadFromText(nullptr, 10));

  // The text ends at its first NUL: the garbage after it is never parsed.
  const char withNul[] = "<d v=\"7\"/>\0<<<not xml";
  // The length passed includes the bytes after the NUL. Loading still succeeds, and the attribute
  // before the NUL reads back as 7.
  ASSERT_TRUE(xml.LoadFromText(withNul, sizeof withNul - 1));
  int value = 0;
  EXPECT_TRUE(xml.GetInt("d.v", value));
  EXPECT_EQ(value, 7);
  // The length bounds the text too.
  const char longer[] = "<d v=\"7\"/>trailing";
  // Ten bytes cover exactly <d v="7"/>, so the trailing word lies outside the text and the load
  // succeeds.
  EXPECT_TRUE(xml.LoadFromText(longer, 10));
}

TEST(DescriptorXmlTest, DeeplyNestedTextIsRefusedWithoutExhaustingTheStack) {
  // Wraps inner in depth nested a elements. Each opening tag holds "/>" inside its quoted
  // attribute, so a depth count that ended an element at the first "/>" would see no nesting at
  // all.
  auto nested = [](int depth, const std::string& inner) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a x=\"/>\">";
    text += inner;
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
  };
  XMLParse xml;
  // Two hundred thousand levels deep. LoadFromText has to return false here rather than crash.
  const std::string deep = nested(200000, "");
  EXPECT_FALSE(xml.LoadFromText(deep.c_str(), deep.size()));
  // Self-closed elements, comments and sections do not count as nesting.
  const std::string fine = nested(200, "<b/><!-- <c><c><c> --><![CDATA[<d><d>]]><?pi <e>?>");
  // Two hundred levels must load, and the tags hidden inside the comment, the CDATA section and
  // the processing instruction must not add to the depth.
  EXPECT_TRUE(xml.LoadFromText(fine.c_str(), fine.size()));
}

TEST(DescriptorXmlTest, LoadFromFileRemembersThePath) {
  TempHome home;
  XMLParse xml;
  // A file that cannot be opened leaves the parser unloaded.
  EXPECT_FALSE(xml.LoadFromFile(home.Path("missing.xml")));
  EXPECT_FALSE(xml.IsLoaded());
  WriteWholeFile(home.Path("d.xml"), "<download version=\"1\"/>");
  ASSERT_TRUE(xml.LoadFromFile(home.Path("d.xml")));
  EXPECT_TRUE(xml.IsLoaded());
  // FilePath gives back the path exactly as it was passed to LoadFromFile.
  EXPECT_EQ(xml.FilePath(), home.Path("d.xml"));
  std::shared_ptr<IXMLParse> made;
  EXPECT_EQ(CreateXMLParse(&made), S_OK);
  EXPECT_NE(made, nullptr);
}

// ---- MD5 ----

TEST(DescriptorMd5Test, DigestsAreUpperCaseHexOverBufferAndFile) {
  // Fixed reference digests for an empty buffer and for "abc". Digests are produced as 32
  // upper-case hex characters.
  EXPECT_EQ(Md5::OfBuffer("", 0), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(Md5::OfBuffer("abc", 3), "900150983CD24FB0D6963F7D28E17F72");
  TempHome home;
  // Three mebibytes plus 17 bytes is an odd size, so it is not a multiple of any power-of-two read
  // size. The whole-file digest must still equal the digest of the same bytes held in memory.
  std::string big(3 * 1048576 + 17, '\0');
  // A position-dependent pattern: the (i >> 9) term shifts the byte sequence every 512 bytes, so a
  // block read twice or out of place changes the digest.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 + (i >> 9));
  WriteWholeFile(home.Path("big.bin"), big);
  std::string digest;
  ASSERT_TRUE(Md5::OfFile(home.Path("big.bin"), digest));
  EXPECT_EQ(digest, Md5::OfBuffer(big.data(), big.size()));
  // "kept" detects whether OfFile touches its output on failure; it must not.
  digest = "kept";
  EXPECT_FALSE(Md5::OfFile(home.Path("none.bin"), digest));
  EXPECT_FALSE(Md5::OfFile(home.Root(), digest));  // a folder is not a readable file
  EXPECT_EQ(digest, "kept");
}

// A digest in progress gives the text of what it has so far and goes on;
// a copy goes on apart from its original.
TEST(DescriptorMd5Test, DigestInProgressCanBeReadAndCopied) {
  // Two mebibytes plus five bytes, filled with a pattern that shifts every 2048 bytes.
  std::string data(2 * 1048576 + 5, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + (i >> 11));
  Md5 md5;
  // Hex on a digest that has seen no data equals the empty-buffer digest.
  EXPECT_EQ(md5.Hex(), Md5::OfBuffer("", 0));
  md5.Update(data.data(), 1048576);
  // Reading Hex after the first mebibyte gives the digest of that prefix and does not stop further
  // updates, as the next lines show.
  EXPECT_EQ(md5.Hex(), Md5::OfBuffer(data.data(), 1048576));
  // The copy takes the state after the first mebibyte. Updating md5 afterwards must leave the copy
  // where it was.
  Md5 copy = md5;
  md5.Update(data.data() + 1048576, data.size() - 1048576);
  EXPECT_EQ(md5.Hex(), Md5::OfBuffer(data.data(), data.size()));
  EXPECT_EQ(copy.Hex(), Md5::OfBuffer(data.data(), 1048576));
  copy.Update(data.data() + 1048576, 3);
  // 1048576 + 3 = 1048579 bytes: the copy has gone on with its own three bytes, independently of
  // md5.
  EXPECT_EQ(copy.Hex(), Md5::OfBuffer(data.data(), 1048579));
  copy = md5;
  EXPECT_EQ(copy.Hex(), md5.Hex());
  // The moved-to digest keeps the full-data state it took over.
  Md5 moved = std::move(copy);
  EXPECT_EQ(moved.Hex(), Md5::OfBuffer(data.data(), data.size()));
}

// ---- reading a descriptor ----

struct LoadCase {
  // name labels the case in SCOPED_TRACE. result is what LoadCfgData returns, and code is what
  // GetResultCode must report.
  const char* name;
  DescriptorText descriptor;
  HRESULT result;
  DownloadResult code;
  int state;          // engine state afterwards
  bool started;       // the download was started with the descriptor
};

std::vector<LoadCase> LoadCases() {
  std::vector<LoadCase> cases;
  // Each case starts from the default DescriptorText, and change edits only the field under test,
  // so every other part of the descriptor stays valid.
  auto add = [&cases](const char* name, auto change, HRESULT result, DownloadResult code, int state, bool started) {
    DescriptorText d;
    change(d);
    cases.push_back({name, d, result, code, state, started});
  };
  add("valid", [](DescriptorText&) {}, S_OK, DownloadResult::NoError, 0, true);
  // Version 0 loads just like version 1.
  add("version 0 accepted", [](DescriptorText& d) { d.version = "0"; }, S_OK, DownloadResult::NoError, 0, true);
  // Version 2 is refused with NeedUpdateDownload and leaves state 3. A missing or non-numeric
  // version also leaves state 3, while every other load failure here leaves state 4.
  add("version 2", [](DescriptorText& d) { d.version = "2"; }, E_ABORT, DownloadResult::NeedUpdateDownload, 3, false);
  add("no version", [](DescriptorText& d) { d.version.reset(); }, E_ABORT, DownloadResult::ConfigLoadVersionError, 3,
      false);
  add("version not a number", [](DescriptorText& d) { d.version = "one"; }, E_ABORT,
      DownloadResult::ConfigLoadVersionError, 3, false);
  add("no size", [](DescriptorText& d) { d.size.reset(); }, E_ABORT, DownloadResult::ConfigLoadFileSizeError, 4, false);
  add("size not a number", [](DescriptorText& d) { d.size = "20MB"; }, E_ABORT,
      DownloadResult::ConfigLoadFileSizeError, 4, false);
  // -9999999 is refused like a missing size, matching GetInt reporting that value as absent.
  add("size is the sentinel", [](DescriptorText& d) { d.size = "-9999999"; }, E_ABORT,
      DownloadResult::ConfigLoadFileSizeError, 4, false);
  // Zero is not refused, so the size check only asks for a readable number.
  add("size zero passes", [](DescriptorText& d) { d.size = "0"; }, S_OK, DownloadResult::NoError, 0, true);
  // The count attribute is present but is not a number, and that gives the URL count error.
  add("no url count", [](DescriptorText& d) { d.urlCount = "x"; }, E_ABORT, DownloadResult::ConfigLoadUrlSizeError, 4,
      false);
  // The count asks for item_2, which does not exist, so the URL list fails.
  add("url count 3, two items", [](DescriptorText& d) { d.urlCount = "3"; }, E_ABORT,
      DownloadResult::ConfigLoadUrlError, 4, false);
  // Twelve items load without error. ReadsEveryFieldIntoTheRecord checks that the first kMaxUrls
  // of them land in the record in order.
  add("12 urls", [](DescriptorText& d) { d.urls = ManyUrls(12); }, S_OK, DownloadResult::NoError, 0, true);
  // A declared count of 0 loads even though two items follow it.
  add("url count 0", [](DescriptorText& d) { d.urlCount = "0"; }, S_OK, DownloadResult::NoError, 0, true);
  add("url of 1040 bytes", [](DescriptorText& d) { d.urls[1] = "http://h/download/" + std::string(1022, 'a'); },
      E_ABORT, DownloadResult::ConfigLoadUrlError, 4, false);
  add("url of 1039 bytes", [](DescriptorText& d) { d.urls[1] = "http://h/download/" + std::string(1021, 'a'); }, S_OK,
      DownloadResult::NoError, 0, true);
  // The "-" marker drops the size attribute of hash, which gives the hash count error.
  add("no hash count", [](DescriptorText& d) { d.hashCount = "-"; }, E_ABORT, DownloadResult::ConfigLoadHashSizeError,
      4, false);
  // The count asks for item_4, but only item_0 to item_3 exist.
  add("hash count 5, four items", [](DescriptorText& d) { d.hashCount = "5"; }, E_ABORT,
      DownloadResult::ConfigLoadHashError, 4, false);
  // Digests are stored without any case conversion. WrongOrLowerCaseDigestStartsTheDownload shows
  // what this means when the target already exists.
  add("lower-case digests are read as they are", [](DescriptorText& d) { d.hashes[0] = "d41d8cd98f00b204e9800998ecf8427e"; },
      S_OK, DownloadResult::NoError, 0, true);
  return cases;
}

TEST(DescriptorLoadTest, EachDescriptorEndsWithItsResult) {
  TempHome home;
  // A started download sends no notification. Every refused case sends exactly one notification,
  // {4, 0, 0, {}}, even the version cases that leave state 3, and the engine is left idle.
  for (const LoadCase& c : LoadCases()) {
    SCOPED_TRACE(c.name);
    RecordingDownloader engine;
    NotifyRecorder notes;
    ASSERT_EQ(engine.SetCallback(notes.Callback()), S_OK);
    const std::string xml = c.descriptor.Xml();
    // LoadCfgData runs on the calling thread, so Started can be read straight after it returns.
    EXPECT_EQ(engine.LoadCfgData(xml.c_str(), xml.size()), c.result);
    EXPECT_EQ(engine.GetResultCode(), static_cast<int>(c.code));
    EXPECT_EQ(engine.GetDownloadState(), c.state);
    EXPECT_EQ(engine.Started().size(), c.started ? 1u : 0u);
    if (c.started) {
      EXPECT_TRUE(notes.All().empty());
    } else {
      EXPECT_EQ(notes.All(), (std::vector<Notification>{{4, 0, 0, {}}}));
      EXPECT_FALSE(engine.IsDownloading());
    }
  }
}

TEST(DescriptorLoadTest, ReadsEveryFieldIntoTheRecord) {
  TempHome home;
  RecordingDownloader engine;
  DescriptorText d;
  d.urls = ManyUrls(12);
  const std::string xml = d.Xml();
  // A null parser is refused with E_INVALIDARG and still records ConfigLoadError.
  ASSERT_EQ(engine.LoadCfg(nullptr, "x"), E_INVALIDARG);
  EXPECT_EQ(engine.GetResultCode(), static_cast<int>(DownloadResult::ConfigLoadError));

  std::shared_ptr<IXMLParse> parser;
  ASSERT_EQ(CreateXMLParse(&parser), S_OK);
  ASSERT_TRUE(parser->LoadFromText(xml.c_str(), xml.size()));
  // The target path comes from the second argument, not from the descriptor's name attribute.
  ASSERT_EQ(engine.LoadCfg(parser, home.Path("Downloads/p.exe")), S_OK);
  ASSERT_EQ(engine.Started().size(), 1u);
  const DownloadConfig config = engine.Started()[0];
  EXPECT_EQ(config.targetPath, home.Path("Downloads/p.exe"));
  EXPECT_EQ(config.size, 3000000);
  // The descriptor has no thread field, yet the record still carries two threads per URL.
  EXPECT_EQ(config.threadsPerUrl, 2);
  for (int i = 0; i < DownloadConfig::kMaxUrls; ++i) {
    EXPECT_EQ(config.urls[i].url, ManyUrls(10)[i]);
    EXPECT_TRUE(config.urls[i].ok);
  }
  // item_0 becomes the whole-file digest, and item_1 to item_3 become the chunk digests, in order.
  EXPECT_EQ(config.fileHash, kDigestA);
  EXPECT_EQ(config.chunkHashes, (std::vector<std::string>{kDigestB, kDigestA, kDigestB}));
}

TEST(DescriptorLoadTest, TargetPathLongerThanTheBufferIsRefusedNotCut) {
  TempHome home;
  LogCapture log;
  const std::string xml = DescriptorText().Xml();
  // 259 characters fit; multi-byte characters count once.
  const std::string fits = "/" + std::string(254, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
  RecordingDownloader ok;
  // The load runs on a worker thread (see FromDataRunsOnItsOwnThreadAndLogsTheOutcome), so Finish
  // is called before Started is read.
  ok.BeginDownloadFromData(xml.c_str(), xml.size(), fits);
  ok.Finish();
  ASSERT_EQ(ok.Started().size(), 1u);
  EXPECT_EQ(ok.Started()[0].targetPath, fits);

  RecordingDownloader refused;
  NotifyRecorder notes;
  refused.SetCallback(notes.Callback());
  // One more character makes 260, and the path is refused whole rather than shortened to 259.
  refused.BeginDownloadFromData(xml.c_str(), xml.size(), fits + "b");
  // The refusal is reported from the worker thread, so the test waits for the end notification
  // before checking.
  ASSERT_TRUE(notes.WaitForEnd());
  refused.Finish();
  EXPECT_TRUE(refused.Started().empty());
  EXPECT_EQ(refused.GetResultCode(), static_cast<int>(DownloadResult::ConfigLoadError));
  EXPECT_EQ(refused.GetDownloadState(), 4);
  EXPECT_TRUE(log.Contains("target path of 260 characters is longer than 259"));
}

TEST(DescriptorLoadTest, UrlLongerThanTheBufferIsLogged) {
  TempHome home;
  LogCapture log;
  RecordingDownloader engine;
  DescriptorText d;
  // 18 + 2000 = 2018 bytes, which is the length the log reports against the 1039-byte limit.
  d.urls[0] = "http://h/download/" + std::string(2000, 'a');
  const std::string xml = d.Xml();
  EXPECT_EQ(engine.LoadCfgData(xml.c_str(), xml.size()), E_ABORT);
  EXPECT_TRUE(log.Contains("url item_0 of 2018 bytes is longer than 1039"));
}

// ---- the three ways in ----

TEST(DescriptorLoadTest, FromDataRunsOnItsOwnThreadAndLogsTheOutcome) {
  TempHome home;
  LogCapture log;
  NotifyRecorder notes;
  {
    RecordingDownloader engine;
    engine.SetCallback(notes.Callback());
    const char bad[] = "<download version=\"1\"";
    // Malformed text still returns S_OK here, because parsing happens later on the worker thread.
    // The failure shows only in the result code, the state and the notification.
    EXPECT_EQ(engine.BeginDownloadFromData(bad, sizeof bad - 1, home.Path("p.exe")), S_OK);
    ASSERT_TRUE(notes.WaitForEnd());
    engine.Finish();
    EXPECT_EQ(engine.GetResultCode(), static_cast<int>(DownloadResult::ConfigLoadError));
    EXPECT_EQ(engine.GetDownloadState(), 4);
    EXPECT_FALSE(engine.IsDownloading());
    ASSERT_EQ(notes.All().size(), 1u);
    // The notification arrives on a thread other than the test's own.
    EXPECT_NE(notes.All()[0].thread, std::this_thread::get_id());
  }
  // These lines are read after the engine's block has ended. A single failed load logs both
  // "failed." and "error.".
  EXPECT_TRUE(log.Contains("Download_Thread_Download_Cfg : failed."));
  EXPECT_TRUE(log.Contains("Download_Thread_Download_Cfg : error."));

  RecordingDownloader good;
  const std::string xml = DescriptorText().Xml();
  std::string copy = xml;
  EXPECT_EQ(good.BeginDownloadFromData(copy.c_str(), copy.size(), home.Path("p.exe")), S_OK);
  // Overwriting the caller's buffer right after the call must not change what gets loaded: the
  // record below still has the 3000000 size from the original text.
  copy.assign(copy.size(), 'x');  // the engine works on its own copy of the text
  EXPECT_TRUE(good.IsDownloading());
  good.Finish();
  ASSERT_EQ(good.Started().size(), 1u);
  EXPECT_EQ(good.Started()[0].size, 3000000);
  EXPECT_TRUE(log.Contains("Download_Thread_Download_Cfg : succeed."));
}

TEST(DescriptorLoadTest, TwoEnginesStartedTogetherKeepTheirOwnDescriptors) {
  TempHome home;
  DescriptorText a, b;
  a.size = "111";
  b.size = "222";
  const std::string xa = a.Xml(), xb = b.Xml();
  RecordingDownloader first, second;
  // Two starts in a row on separate engines. Each record keeps its own size and target, so the two
  // loads do not mix their descriptors.
  first.BeginDownloadFromData(xa.c_str(), xa.size(), home.Path("a.exe"));
  second.BeginDownloadFromData(xb.c_str(), xb.size(), home.Path("b.exe"));
  first.Finish();
  second.Finish();
  ASSERT_EQ(first.Started().size(), 1u);
  ASSERT_EQ(second.Started().size(), 1u);
  EXPECT_EQ(first.Started()[0].size, 111);
  EXPECT_EQ(first.Started()[0].targetPath, home.Path("a.exe"));
  EXPECT_EQ(second.Started()[0].size, 222);
  EXPECT_EQ(second.Started()[0].targetPath, home.Path("b.exe"));
}

TEST(DescriptorLoadTest, FromFileLoadsOrRefuses) {
  TempHome home;
  RecordingDownloader engine;
  // A descriptor file that does not exist is refused at once, with E_INVALIDARG and
  // ConfigLoadError.
  EXPECT_EQ(engine.BeginDownloadFromFile(home.Path("none.cfg"), home.Path("p.exe")), E_INVALIDARG);
  EXPECT_EQ(engine.GetResultCode(), static_cast<int>(DownloadResult::ConfigLoadError));
  WriteWholeFile(home.Path("d.cfg"), DescriptorText().Xml());
  EXPECT_EQ(engine.BeginDownloadFromFile(home.Path("d.cfg"), home.Path("p.exe")), S_OK);
  // Unlike the FromData path, no Finish or wait comes before Started is read here.
  ASSERT_EQ(engine.Started().size(), 1u);
  EXPECT_EQ(engine.Started()[0].targetPath, home.Path("p.exe"));
}

TEST(DescriptorLoadTest, FromUrlFetchesTheDescriptorAndLoadsIt) {
  TempHome home;
  // With http_proxy unset, the fetch goes straight to the local mirror.
  home.UnsetEnv("http_proxy");
  LogCapture log;
  WriteWholeFile(home.Path("served.xml"), DescriptorText().Xml());
  MirrorOptions options;
  options.file = home.Path("served.xml");
  MirrorFixture mirror(options);
  ASSERT_TRUE(mirror.Start());

  RecordingDownloader engine;
  ASSERT_EQ(engine.BeginDownloadFromUrl(mirror.Url("/download/d.xml"), home.Path("p.exe")), S_OK);
  // IsDownloading is already true when the call returns, while the fetch goes on in the
  // background.
  EXPECT_TRUE(engine.IsDownloading());
  ASSERT_TRUE(engine.WaitStarted());
  engine.Finish();
  ASSERT_EQ(engine.Started().size(), 1u);
  EXPECT_EQ(engine.Started()[0].size, 3000000);
  // The fetched text is saved beside the target as p.exe.cfg, byte for byte as it was served.
  EXPECT_EQ(ReadWholeFile(home.Path("p.exe.cfg")), DescriptorText().Xml());
  EXPECT_TRUE(log.Contains("Download_BeginDownload : Download link id(0) thread("));
  EXPECT_TRUE(log.Contains("Download_Thread_Download_Cfg : succeed."));
}

TEST(DescriptorLoadTest, FromUrlGivesUpAfterThreeFailedFetches) {
  TempHome home;
  home.UnsetEnv("http_proxy");
  struct Case {
    const char* name;
    int status;
    std::size_t bytes;
  };
  // A server error, and an answer far larger than any descriptor.
  for (const Case& c : {Case{"status 500", 500, 0}, Case{"2 MiB answer", 0, 2u << 20}}) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    // With bytes 0 the served text is a valid descriptor, so only the 500 status makes that fetch
    // fail.
    const std::string served = c.bytes == 0 ? DescriptorText().Xml() : std::string(c.bytes, ' ');
    WriteWholeFile(home.Path("served.xml"), served);
    MirrorOptions options;
    options.file = home.Path("served.xml");
    options.status = c.status;
    MirrorFixture mirror(options);
    ASSERT_TRUE(mirror.Start());

    RecordingDownloader engine;
    NotifyRecorder notes;
    engine.SetCallback(notes.Callback());
    ASSERT_EQ(engine.BeginDownloadFromUrl(mirror.Url("/download/d.xml"), home.Path("p.exe")), S_OK);
    ASSERT_TRUE(notes.WaitForEnd());
    engine.Finish();
    EXPECT_TRUE(engine.Started().empty());
    // Both causes end the same way: ConfigDownloadError, state 4, and a single {4, 0, 0, {}}
    // notification.
    EXPECT_EQ(engine.GetResultCode(), static_cast<int>(DownloadResult::ConfigDownloadError));
    EXPECT_EQ(engine.GetDownloadState(), 4);
    EXPECT_FALSE(engine.IsDownloading());
    EXPECT_EQ(notes.All(), (std::vector<Notification>{{4, 0, 0, {}}}));
    // Each of the three attempts logs "failed.", and giving up logs "error." once.
    EXPECT_EQ(log.Count("Download_Thread_Download_Cfg : failed."), 3);
    EXPECT_EQ(log.Count("Download_Thread_Download_Cfg : error."), 1);
    mirror.Stop();
    int gets = 0;
    // Only GET requests are counted, and exactly three reached the mirror, one per attempt.
    for (const MirrorRequest& r : mirror.Requests()) gets += r.method == "GET";
    EXPECT_EQ(gets, 3);
  }
}

TEST(DescriptorLoadTest, FromUrlRefusesOverlongValues) {
  TempHome home;
  RecordingDownloader engine;
  // 18 + 600 = 618 bytes is refused at once, with ConfigDownloadError rather than the load error.
  EXPECT_EQ(engine.BeginDownloadFromUrl("http://h/download/" + std::string(600, 'a'), home.Path("p.exe")),
            E_INVALIDARG);
  EXPECT_EQ(engine.GetResultCode(), static_cast<int>(DownloadResult::ConfigDownloadError));
  // A target of 257 characters is refused on this path, although 259 characters were accepted when
  // loading from data.
  EXPECT_EQ(engine.BeginDownloadFromUrl("http://127.0.0.1:1/download/p.exe", "/" + std::string(256, 'a')),
            E_INVALIDARG);
  EXPECT_FALSE(engine.IsDownloading());
}

// ---- already downloaded ----

TEST(DescriptorPresentTest, TargetWithTheRightDigestNeedsNoNetwork) {
  TempHome home;
  home.UnsetEnv("http_proxy");
  const std::string package = "the whole package";
  WriteWholeFile(home.Path("p.exe"), package);
  WriteWholeFile(home.Path("served.bin"), package);
  MirrorOptions options;
  options.file = home.Path("served.bin");
  MirrorFixture mirror(options);
  ASSERT_TRUE(mirror.Start());

  DescriptorText d;
  d.size = std::to_string(package.size());
  d.urls = {mirror.Url("/download/p.exe")};
  // Both the whole-file digest and the single chunk digest are those of the package already on
  // disk.
  d.hashes = {Md5::OfBuffer(package.data(), package.size()), Md5::OfBuffer(package.data(), package.size())};
  const std::string xml = d.Xml();

  DownloaderCurl engine;  // the real engine: any probe would reach the mirror or the pinger
  // The fake pinger answers only for 127.0.0.1. Asked() must stay empty below, which shows the
  // digest check happens before any host is probed.
  auto pinger = std::make_shared<FakePinger>(std::map<std::string, std::uint32_t>{{"127.0.0.1", 1}});
  engine.SetPinger(pinger);
  NotifyRecorder notes;
  engine.SetCallback(notes.Callback());
  ASSERT_EQ(engine.BeginDownloadFromData(xml.c_str(), xml.size(), home.Path("p.exe")), S_OK);
  ASSERT_TRUE(notes.WaitForEnd());
  // State 5 with NoNeedDownload and a single {5, 0, 1, {}} notification. The mirror sees no
  // request, and the file on disk is left untouched.
  EXPECT_EQ(engine.GetDownloadState(), 5);
  EXPECT_EQ(engine.GetResultCode(), static_cast<int>(DownloadResult::NoNeedDownload));
  EXPECT_EQ(engine.GetResultString(), "NoNeedDownload");
  EXPECT_FALSE(engine.IsDownloading());
  EXPECT_EQ(notes.All(), (std::vector<Notification>{{5, 0, 1, {}}}));
  EXPECT_TRUE(pinger->Asked().empty());
  EXPECT_TRUE(mirror.Requests().empty());
  EXPECT_EQ(ReadWholeFile(home.Path("p.exe")), package);
}

TEST(DescriptorPresentTest, WrongOrLowerCaseDigestStartsTheDownload) {
  TempHome home;
  const std::string package = "the whole package";
  WriteWholeFile(home.Path("p.exe"), package);
  std::string lower = Md5::OfBuffer(package.data(), package.size());
  // Lower-casing the correct digest makes it differ from the upper-case text that Md5 produces.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const std::string& digest : {kDigestA, lower}) {
    SCOPED_TRACE(digest);
    DescriptorText d;
    // A single hash item means a whole-file digest with no chunk digests, which still loads.
    d.hashes = {digest};
    const std::string xml = d.Xml();
    RecordingDownloader engine;
    NotifyRecorder notes;
    engine.SetCallback(notes.Callback());
    engine.BeginDownloadFromData(xml.c_str(), xml.size(), home.Path("p.exe"));
    engine.Finish();
    // In both cases the digest does not match the existing file as text, so the download starts as
    // normal: state 0, code 0 and no notification.
    EXPECT_EQ(engine.Started().size(), 1u);
    EXPECT_EQ(engine.GetDownloadState(), 0);
    EXPECT_EQ(engine.GetResultCode(), 0);
    EXPECT_TRUE(notes.All().empty());
  }
}


// ---- the embedded descriptor ----

TEST(DescriptorEmbeddedTest, BothResourcesDescribeTheTestPackage) {
  TempHome home;
  // Two resources, looked up under different type-name case and ids, must hold identical bytes.
  const auto x64 = platform::FindResource("xml", 502);
  const auto x86 = platform::FindResource("XML", 501);
  ASSERT_TRUE(x64.has_value());
  ASSERT_TRUE(x86.has_value());
  EXPECT_EQ(*x64, *x86);

  RecordingDownloader engine;
  ASSERT_EQ(engine.LoadCfgData(x64->data(), x64->size()), S_OK);
  ASSERT_EQ(engine.Started().size(), 1u);
  const DownloadConfig config = engine.Started()[0];
  EXPECT_EQ(config.size, 20377688);
  int regular = 0;
  // Each of the first seven URLs has a host that HostOfUrl can extract. Six of them are not CDN
  // URLs, and the seventh, urls[6], is.
  for (int i = 0; i < 7; ++i) {
    std::string host;
    EXPECT_TRUE(DownloaderCurl::HostOfUrl(config.urls[i].url, host)) << i;
    regular += !DownloaderCurl::IsCdnUrl(config.urls[i].url);
  }
  EXPECT_EQ(regular, 6);
  EXPECT_TRUE(DownloaderCurl::IsCdnUrl(config.urls[6].url));
  // The slot after the seven URLs is empty.
  EXPECT_TRUE(config.urls[7].url.empty());
  // The 20377688-byte package is described by 20 chunk digests.
  ASSERT_EQ(config.chunkHashes.size(), 20u);

  // The digests are those of the deterministic package the test mirrors serve.
  TestPackage package;
  // Generating a package of the same size locally must reproduce both the whole-file digest and
  // the chunk digests held in the resource.
  ASSERT_TRUE(MakeTestPackage(home.Path("pkg.exe"), 20377688, 1, &package));
  EXPECT_EQ(config.fileHash, package.wholeMd5);
  EXPECT_EQ(config.chunkHashes, package.chunkMd5);
}

}  // namespace
}  // namespace orvane::test
