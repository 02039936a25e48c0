// The pieces of the history that need no store: stored texts, digests, targets, the spool's file format,
// and the recorder facing a damaged file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "HistoryRig.h"
#include "history/HistoryRecorder.h"
#include "history/HistorySpool.h"
#include "history/sha256.h"
#include "history/storedText.h"

namespace vantrel::test {

namespace {

TEST(StoredText, EncodesWhatADatabaseMightAlterAndDecodesItBack) {
    struct Case {
        std::string bytes;
        std::string stored;
    };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"C:\\path", "C:\\\\path"},
        {std::string("a\0b", 3), "a\\0b"},
        {"\xff", "\\xFF"},
        {"\xc3\xa9t\xc3", "\xc3\xa9t\\xC3"},       // a sequence cut at the end
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},       // a surrogate is no UTF-8
        {"\xe0\x80\x80", "\\xE0\\x80\\x80"},       // overlong
        {"\xf0\x9f\x99\x82", "\xf0\x9f\x99\x82"},  // four bytes pass
        {"\\x41\\0", "\\\\x41\\\\0"},              // escapes in the text itself stay text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeStoredText(c.bytes), c.stored) << c.stored;
        EXPECT_EQ(decodeStoredText(c.stored), c.bytes) << c.stored;
    }
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    EXPECT_EQ(decodeStoredText(encodeStoredText(everyByte + everyByte)), everyByte + everyByte);
}

TEST(Sha256, MatchesTheStandardVectors) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // Lengths around the padding boundary.
    EXPECT_EQ(sha256Hex(std::string(55, 'x')).size(), 64u);
    EXPECT_NE(sha256Hex(std::string(55, 'x')), sha256Hex(std::string(56, 'x')));
}

TEST(Sha256, DigestsRegularFilesOnly) {
    const std::string path = (std::filesystem::temp_directory_path() / "vantrel-digest-test.sfp").string();
    std::ofstream(path) << "abc";
    EXPECT_EQ(fileDigest(path), "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::filesystem::remove(path);
    EXPECT_FALSE(fileDigest(path));
    EXPECT_FALSE(fileDigest("/dev/null")) << "not a regular file";
    EXPECT_FALSE(fileDigest("/"));
}

TEST(HistoryTarget, ParsesEveryForm) {
    using K = HistoryTarget::Kind;
    struct Case {
        const char* text;
        K kind;
        const char* location;
    };
    const Case cases[] = {
        {"off", K::Off, ""},
        {" none ", K::Off, ""},
        {"postgresql://bench@server/shop", K::Postgres, "postgresql://bench@server/shop"},
        {"postgres://server/shop", K::Postgres, "postgres://server/shop"},
        {"host=server dbname=shop", K::Postgres, "host=server dbname=shop"},
        {"sqlite:///var/lib/history.sqlite", K::Sqlite, "/var/lib/history.sqlite"},
        {"sqlite:relative.sqlite", K::Sqlite, "relative.sqlite"},
        {"/home/tech/history.sqlite", K::Sqlite, "/home/tech/history.sqlite"},
        {"./a=b.sqlite", K::Sqlite, "./a=b.sqlite"},
    };
    for (const Case& c : cases) {
        const std::optional<HistoryTarget> t = HistoryTarget::parse(c.text);
        ASSERT_TRUE(t) << c.text;
        EXPECT_EQ(t->kind, c.kind) << c.text;
        EXPECT_EQ(t->location, c.location) << c.text;
    }
    EXPECT_FALSE(HistoryTarget::parse("  "));
    EXPECT_EQ(HistoryTarget::defaultIn("/home/t/.local/share/vantrel").location,
              "/home/t/.local/share/vantrel/history.sqlite");
}

TEST(HistoryTarget, NeverShowsAPassword) {
    using K = HistoryTarget::Kind;
    EXPECT_EQ((HistoryTarget{K::Postgres, "postgresql://bench:s3cret@server:5432/shop"}.describe()),
              "postgresql://bench:***@server:5432/shop");
    EXPECT_EQ((HistoryTarget{K::Postgres, "host=server password=s3cret dbname=shop"}.describe()),
              "host=server password=*** dbname=shop");
    EXPECT_EQ((HistoryTarget{K::Postgres, "host=a password='it''s x' dbname=shop"}.describe()).find("it"),
              std::string::npos);
    EXPECT_EQ((HistoryTarget{K::Postgres, "postgresql://server/shop?user=a&password=s3cret"}.describe()),
              "postgresql://server/shop?user=a&password=***");
    EXPECT_NE((HistoryTarget{K::Postgres, "a"}.spoolName()), (HistoryTarget{K::Sqlite, "a"}.spoolName()));
}

ServiceEvent hostileEvent() {
    ServiceEvent e;
    e.uid = newEventUid();
    e.timeUtc = utcTimestamp(std::chrono::system_clock::now());
    e.kind = EventKind::Utility;
    const std::string nasty("x\0\n 3\nvalues 9\n\xff", 16);
    e.serial = e.model = e.subject = e.outcome = e.detail = e.fileName = e.fileHash = e.bench =
        e.operatorName = e.program = e.port = nasty;
    e.values = {{nasty, 1, 2, std::nullopt, -5}, {"", -1, -1, 7, std::nullopt}};
    return e;
}

TEST(HistorySpool, KeepsEventsByteForByte) {
    const ServiceEvent e = hostileEvent();
    EXPECT_EQ(HistorySpool::deserialize(HistorySpool::serialize(e)), e);
    const std::string text = HistorySpool::serialize(e);
    for (std::size_t cut : {std::size_t(0), std::size_t(20), text.size() / 2, text.size() - 1})
        EXPECT_FALSE(HistorySpool::deserialize(text.substr(0, cut))) << "cut at " << cut;
    EXPECT_FALSE(HistorySpool::deserialize(text + "trailing"));
}

TEST(HistorySpool, WritesOneWholeFilePerEventAndSetsAsideBadOnes) {
    const std::string dir = (std::filesystem::temp_directory_path() / "vantrel-spool-test").string();
    std::filesystem::remove_all(dir);
    HistorySpool spool(dir + "/deep/spool");
    ServiceEvent a = hostileEvent();
    a.timeUtc = "2025-01-01T00:00:00.000Z";
    ServiceEvent b = hostileEvent();
    b.timeUtc = "2024-01-01T00:00:00.000Z";
    spool.put(a);
    spool.put(b);
    spool.put(b);  // the same event twice is one file
    std::ofstream(dir + "/deep/spool/2023-bad.event") << "garbage";
    std::vector<std::string> files = spool.pending();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_FALSE(spool.load(files[0])) << "the damaged file";
    EXPECT_EQ(spool.load(files[1]), b) << "oldest first";
    EXPECT_EQ(spool.load(files[2]), a);
    spool.remove(files[1]);
    EXPECT_EQ(spool.pending().size(), 1u) << "the bad file is set aside, the stored one gone";
    std::filesystem::remove_all(dir);
}

TEST(HistoryRecorder, ADamagedFileSaysSoOnceAndSpools) {
    std::string why;
    auto rig = historyRig::make(Backend::Sqlite, why);
    std::ofstream(rig->target().location) << std::string(4096, 'G');
    std::mutex mutex;
    std::vector<std::string> notices;
    HistoryRecorderOptions options;
    options.target = rig->target();
    options.spoolDirectory = rig->scratch() + "/spool";
    options.notice = [&](const std::string& text, bool) {
        std::lock_guard lock(mutex);
        notices.push_back(text);
    };
    {
        HistoryRecorder recorder(options);
        for (int i = 0; i < 3; ++i) recorder.record(hostileEvent());
        ASSERT_TRUE(recorder.flush(std::chrono::seconds(30)));
        recorder.close(std::chrono::seconds(30));
        recorder.record(hostileEvent());  // after close: straight to the spool
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices.front().find("damaged"), std::string::npos) << notices.front();
    EXPECT_NE(notices.front().find(rig->target().location), std::string::npos);
    EXPECT_EQ(HistorySpool(options.spoolDirectory).pending().size(), 4u);
}

}  // namespace

}  // namespace vantrel::test
