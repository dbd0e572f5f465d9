// Chain blobs: our own records round trip byte for byte with controls and
// state, names are cut at 127 bytes on a whole character, the layout reads
// as its fields with python3's struct, records giving no usable plug-in stay
// as placeholders written back as they came, and a blob cut short keeps
// the records before the cut.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "plugins/blob.h"
#include "tests/plugins/plugin_fixture.h"

using namespace plugin_test;

namespace {

using BlobTest = PlugInTest;

// A record as another writer would make it: name, class id, L and payload.
std::string Record(const std::string& name, const std::string& classId, const std::string& payload) {
  std::string r = name;
  // The name field is always 128 bytes, filled up with zeros. A name of 128 bytes or more would be
  // left without its ending zero.
  r.resize(128, '\0');
  r += classId;
  // The payload's length as 8 bytes, lowest first: 300 is 0x012C and gives 2C 01 and six zeros.
  // The size is widened to 64 bits because the shift goes up to 56.
  for (int i = 0; i < 8; i++) r.push_back(static_cast<char>((uint64_t{payload.size()} >> (8 * i)) & 0xFF));
  return r + payload;
}

std::string EndRecord() {
  // The end record is this name field alone, with no class id, length or payload after it.
  std::string e = "END_OF_FILTERGRAF";
  e.resize(128, '\0');
  return e;
}

// Our own payload naming a URI with an empty state.
std::string OwnPayload(const std::string& uri) {
  std::string p = "TSLV2";
  // The version byte is 1 here, while ChainToBlob writes 2, as the Python test shows. Records
  // built with this helper therefore check that version 1 is still read.
  p.push_back('\x01');
  // The URI's length as 4 bytes, lowest first; the four zeros after the URI are the length of an
  // empty state. With magic and version the payload takes 14 bytes plus the URI.
  for (int i = 0; i < 4; i++) p.push_back(static_cast<char>((uri.size() >> (8 * i)) & 0xFF));
  p += uri;
  p += std::string(4, '\0');
  return p;
}

std::string ClassId(const std::string& uri) {
  uint8_t id[16];
  // The id depends on the URI alone. The Python script computes the same value as a name-based
  // UUID in the URL namespace, in its little-endian byte order.
  plugins::ClassIdOfUri(uri, id);
  return std::string(reinterpret_cast<char*>(id), 16);
}

TEST_F(BlobTest, OwnChainRoundTripsWithControlsAndState) {
  PlugInChain* chain = plugins::NewChain(CHAIN_MIXER, CHAINKIND_TRACK, nullptr, 1);
  ASSERT_TRUE(plugins::AppendPlugIn(chain, kGain));
  ASSERT_TRUE(plugins::AppendPlugIn(chain, kStateful));
  ASSERT_TRUE(plugins::AppendPlugIn(chain, kDelay));
  SetControl(*chain->pc_PlugIns[0], "gain", 0.25f);
  SetControl(*chain->pc_PlugIns[1], "set", 2.0f);
  // Running a single sample while "set" is 2 lets the plug-in take that value into its state.
  std::vector<float> v(1, 0.5f);
  float* ch[1] = {v.data()};
  plugins::RunChain(chain, ch, 1);
  // The control goes back to 0 before saving, so a blob that carried only control values would
  // lose the factor 2 and the samples checked below would differ.
  SetControl(*chain->pc_PlugIns[1], "set", 0.0f);
  const std::string blob = plugins::ChainToBlob(chain);

  PlugInChain* back = plugins::NewChain(CHAIN_MIXER, CHAINKIND_TRACK, nullptr, 1);
  std::string message;
  ASSERT_TRUE(plugins::ChainFromBlob(back, blob, &message));
  EXPECT_EQ(message, "");
  ASSERT_EQ(back->pc_PlugIns.size(), 3u);
  EXPECT_EQ(back->pc_PlugIns[0]->pie_Name, "Test Gain");
  EXPECT_EQ(back->pc_PlugIns[0]->pie_Instance[0]->Control(0), 0.25f);
  // Writing the loaded chain again must give the same bytes, which also covers fields not compared
  // one by one.
  EXPECT_EQ(plugins::ChainToBlob(back), blob);
  // The state property, no control, scales by 2: 0.25 x 2 x 0.5, then the delay.
  std::vector<float> x(100, 0.5f);
  float* xc[1] = {x.data()};
  plugins::RunChain(back, xc, 100);
  // At index 0 the delay still gives silence. The block of 100 samples is long enough to reach
  // index 64, where the signal has come through.
  EXPECT_EQ(x[0], 0.0f);
  EXPECT_EQ(x[64], 0.25f);
  plugins::FreeChain(chain);
  plugins::FreeChain(back);

  PlugInChain* empty = plugins::NewChain(CHAIN_MIXER, CHAINKIND_TRACK, nullptr, 1);
  EXPECT_EQ(plugins::ChainToBlob(empty), EndRecord());
  plugins::FreeChain(empty);
}

TEST_F(BlobTest, NamesAreCutAt127BytesOnAWholeCharacter) {
  // The limit of 127 leaves one byte of the 128-byte field for the ending zero. In the third row a
  // cut at 127 would keep \xC3 without \xA9, half a UTF-8 character, so 126 bytes stay.
  struct Row {
    std::string name;
    size_t kept;
  } rows[] = {{std::string(127, 'a'), 127},
              {std::string(200, 'b'), 127},
              {std::string(126, 'c') + "\xC3\xA9", 126},  // the two-byte character would end at 128
              {"short", 5}};
  for (const Row& r : rows) {
    const std::string stored = plugins::StoredName(r.name);
    EXPECT_EQ(stored.size(), r.kept);
    EXPECT_EQ(stored, r.name.substr(0, r.kept));
  }
  PlugInChain* chain = plugins::NewChain(CHAIN_MIXER, CHAINKIND_TRACK, nullptr, 1);
  ASSERT_TRUE(plugins::AppendPlugIn(chain, kGain));
  // Set to the longest name that fits, so that the byte at 127 is the ending zero and not just
  // padding after a short name.
  chain->pc_PlugIns[0]->pie_Name = std::string(127, 'n');
  const std::string blob = plugins::ChainToBlob(chain);
  EXPECT_EQ(blob.substr(0, 127), std::string(127, 'n'));
  EXPECT_EQ(blob[127], '\0');
  plugins::FreeChain(chain);
}

TEST_F(BlobTest, LayoutReadsAsItsFieldsWithPythonStruct) {
  PlugInChain* chain = plugins::NewChain(CHAIN_MIXER, CHAINKIND_TRACK, nullptr, 2);
  ASSERT_TRUE(plugins::AppendPlugIn(chain, kStereo));
  ASSERT_TRUE(plugins::AppendPlugIn(chain, kGain));
  const std::string blob = plugins::ChainToBlob(chain);
  plugins::FreeChain(chain);
  const std::string path = TempDir() + "chain.bin";
  // The stream is a temporary, so the file is flushed and closed when this statement ends, before
  // python3 opens it.
  std::ofstream(path, std::ios::binary) << blob;
  // The "<" formats read without padding. Class id and length take 16 + 8 = 24 bytes; magic,
  // version and URI length take 5 + 1 + 4 = 10, and the state's length 4 more, hence the check
  // that 14 + ulen + slen equals the record's length.
  const std::string script = R"(
import struct, sys, uuid
data = open(sys.argv[1], 'rb').read()
at = 0
while True:
    name = data[at:at + 128].split(b'\0')[0].decode()
    at += 128
    if name == 'END_OF_FILTERGRAF':
        print('end', len(data) - at)
        break
    cls, length = struct.unpack_from('<16sQ', data, at)
    at += 24
    magic, version, ulen = struct.unpack_from('<5sBI', data, at)
    uri = data[at + 10:at + 10 + ulen].decode()
    (slen,) = struct.unpack_from('<I', data, at + 10 + ulen)
    ok = cls == uuid.uuid3(uuid.NAMESPACE_URL, uri).bytes_le and 14 + ulen + slen == length
    print(name, magic.decode(), version, uri, ok)
    at += length
)";
  const std::string scriptPath = TempDir() + "read.py";
  std::ofstream(scriptPath) << script;
  FILE* out = popen(("python3 " + scriptPath + " " + path).c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char buf[256];
  while (fgets(buf, sizeof buf, out)) text += buf;
  // The status is not 0 if python3 cannot be run or the script raises, for instance when
  // unpack_from would read past the end of the data.
  EXPECT_EQ(pclose(out), 0);
  // "end 0" means that no bytes follow the end record.
  EXPECT_EQ(text, "Test Stereo TSLV2 2 " + kStereo + " True\nTest Gain TSLV2 2 " + kGain + " True\nend 0\n");
}

TEST_F(BlobTest, UnusableRecordsStayAsPlaceholdersWrittenBackAsTheyCame) {
  const std::string missing = "http://tessaroven.test/plugins/uninstalled";
  // Four records fail in different ways: a URI that is not installed, a payload that is not ours,
  // a plug-in that crashes and one that gives no instance. The gain comes last to show that
  // loading goes on after each failure.
  const std::string blob = Record("Missing Reverb", ClassId(missing), OwnPayload(missing)) +
                           Record("Old Chorus", std::string("\x60\x24\xA2\x36\xC9\x0C\xD0\x11\x85\x74\x00\xA0\xC9\x05\x39\x12", 16),
                                  std::string(300, '\x5A')) +
                           Record("Test Crash", ClassId(kCrash), OwnPayload(kCrash)) +
                           Record("Test Failinst", ClassId(kFailinst), OwnPayload(kFailinst)) +
                           Record("Test Gain", ClassId(kGain), OwnPayload(kGain)) + EndRecord();
  PlugInChain* chain = plugins::NewChain(CHAIN_MIXER, CHAINKIND_TRACK, nullptr, 1);
  std::string message;
  // The result is true although four plug-ins are unusable: they are reported in the message, and
  // false is kept for a blob that is cut short.
  ASSERT_TRUE(plugins::ChainFromBlob(chain, blob, &message));
  ASSERT_EQ(chain->pc_PlugIns.size(), 5u);
  const bool placeholders[] = {true, true, true, true, false};
  for (size_t i = 0; i < 5; i++) EXPECT_EQ(chain->pc_PlugIns[i]->pie_Placeholder, placeholders[i]) << i;
  for (const char* part : {"Missing Reverb", "not installed", "Old Chorus", "not an LV2 plug-in",
                           "crashed: signal 11", "no instance"})
    EXPECT_NE(message.find(part), std::string::npos) << part;
  EXPECT_NE(message.find(kCrash), std::string::npos);
  // The placeholders pass audio; the gain after them was loaded and runs.
  SetControl(*chain->pc_PlugIns[4], "gain", 0.5f);
  std::vector<float> v(4, 0.5f);
  float* ch[1] = {v.data()};
  plugins::RunChain(chain, ch, 4);
  // Input 0.5 times gain 0.5; a placeholder that muted or changed the signal would show here.
  EXPECT_EQ(v[3], 0.25f);
  SetControl(*chain->pc_PlugIns[4], "gain", 1.0f);
  const std::string again = plugins::ChainToBlob(chain);
  // Everything up to the gain's record is the file's own bytes.
  const size_t gainAt = blob.find("Test Gain");
  // The comparison stops at the gain because a loaded plug-in is written anew, with version 2
  // where its record had 1.
  EXPECT_EQ(again.substr(0, gainAt), blob.substr(0, gainAt));
  plugins::FreeChain(chain);
}

TEST_F(BlobTest, ABlobCutShortKeepsTheRecordsBeforeTheCut) {
  const std::string whole = Record("Test Gain", ClassId(kGain), OwnPayload(kGain)) +
                            Record("Test Delay", ClassId(kDelay), OwnPayload(kDelay)) + EndRecord();
  const size_t second = whole.find("Test Delay");
  // One byte less than the whole cuts only the end record, so both plug-ins stay but the result is
  // false. The cut at second + 140 falls in the second record's class id, bytes 128 to 143, the
  // one at second + 10 in its name, and 50 in the first record's name.
  struct Row {
    size_t cut;
    size_t kept;
  } rows[] = {{whole.size(), 2}, {whole.size() - 1, 2}, {second + 140, 1}, {second + 10, 1}, {50, 0}};
  for (const Row& r : rows) {
    PlugInChain* chain = plugins::NewChain(CHAIN_MIXER, CHAINKIND_TRACK, nullptr, 1);
    // Passing nullptr shows that the message is optional.
    EXPECT_EQ(plugins::ChainFromBlob(chain, whole.substr(0, r.cut), nullptr), r.cut == whole.size()) << r.cut;
    EXPECT_EQ(chain->pc_PlugIns.size(), r.kept) << r.cut;
    plugins::FreeChain(chain);
  }
}

}  // namespace
