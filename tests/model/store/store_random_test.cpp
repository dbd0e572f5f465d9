// Random work on RAM and HD tracks of every sample width, mono and stereo,
// under small page limits, checked byte for byte against a plain in-memory
// model of the data and of both overview levels; HD files are checked on disk
// after closing and reopening, wave files also through sox.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "model/store/overview.h"
#include "tests/model/store_support.h"

namespace {

using namespace store_test;

// A width of 24 bits is held in memory as 4-byte floats, not as packed 3-byte integers.
struct Format {
  int bits;
  bool stereo;
  uint32_t storage;  // MEM_RAM, MEM_HD or MEM_HD | MEM_WAVE
};

std::string Describe(const Format& f, int limit, unsigned seed) {
  return std::to_string(f.bits) + (f.stereo ? " bits stereo " : " bits mono ") +
         (f.storage == MEM_RAM ? "RAM" : f.storage & MEM_WAVE ? "WAVE" : "HD") + " limit " +
         std::to_string(limit) + " seed " + std::to_string(seed);
}

bool HaveSox() { return std::system("sox --version >/dev/null 2>&1") == 0; }

// Returns everything the command prints, zero bytes included. A failed start gives an empty string
// and the exit status is ignored, so trouble shows up as a mismatch in the caller's comparison.
std::string Run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// One track together with the bytes it should hold. Each operation that changes the track changes
// model_ too and then refreshes the overview of the touched range, so CheckAll can compare the two
// between any steps. Open has to come first, and after Close only Open may follow, since s_ is
// null.
class RandomStore {
 public:
  // The index goes into the file names, so two stores in one folder need different ones.
  RandomStore(std::string dir, const Format& f, int index, unsigned seed)
      : dir_(std::move(dir)), f_(f), rng_(seed) {
    bps_ = f.bits == 8 ? 1 : f.bits == 16 ? 2 : 4;
    channels_ = f.stereo ? 2 : 1;
    flags_ = f.storage | (f.stereo ? MEM_STEREO : MEM_MONO);
    name_ = "r" + std::to_string(index) + (f.storage & MEM_WAVE ? ".WAV" : ".S0");
    ovName_ = "r" + std::to_string(index) + ".H0";
  }

  // Takes frames, whereas si_Length and all positions in this class count single values: 100
  // stereo frames are 200 values. With existing set, model_ is left as it was, so the reopened
  // file is judged against what was written before closing.
  void Open(int32_t frames, bool existing) {
    const bool hd = f_.storage & MEM_HD;
    s_ = CreateSampleOf(frames, f_.bits, flags_ | (existing ? MEM_EXISTING : 0),
                        hd ? PathOf(name_) : "", 1);
    ASSERT_NE(s_, nullptr);
    s_->si_Rate = 44100;
    ASSERT_EQ(CreateTrackOverview(s_, hd ? PathOf(ovName_) : "", existing ? 1 : 0), 1);
    if (!existing) {
      model_.assign(static_cast<size_t>(s_->si_Length) * bps_, 0);
      Fill(0, s_->si_Length);
      WriteModel(0, s_->si_Length);
      UpdateTrackGraphicData(s_, 0, s_->si_Length, 0);
    }
  }

  void Close() {
    DeleteOneSample(nullptr, s_);
    s_ = nullptr;
  }

  int32_t Length() const { return s_->si_Length; }
  SampleInfo* Sample() const { return s_; }

  // One random operation.
  void Step() {
    const int32_t len = Length();
    const int32_t pos = Rand(0, len - 1);
    // Up to three blocks' worth, so a run can cross block borders, but never past the end. This
    // relies on the track holding at least one value, which Open and Resize keep true.
    const int32_t count = Rand(1, std::min<int32_t>(len - pos, 3 * kBlockSize / bps_));
    // Ten equally likely draws: runs through a pointer have two of them, and so does the poke in
    // the default branch (8 and 9).
    switch (Rand(0, 9)) {
      case 0:
      case 1: {  // a run written through a pointer, run by run
        Fill(pos, count);
        WriteModel(pos, count);
        UpdateTrackGraphicData(s_, pos, count, 0);
        break;
      }
      case 2: {  // sample by sample, values as floats
        const int32_t n = std::min(count, 3000);
        Fill(pos, n);
        VPointer* vp = CreateSamplePointer(s_, pos, VP_WRITE | VP_READ, "TEST", 1, 0);
        for (int32_t i = 0; i < n; ++i) WriteSample(vp, ValueAt(pos + i));
        FreeSamplePointer(vp, "TEST", 1);
        UpdateTrackGraphicData(s_, pos, n, 0);
        break;
      }
      case 3: {  // read back, forwards by runs
        std::vector<uint8_t> got(static_cast<size_t>(count) * bps_);
        VPointer* vp = CreateSamplePointer(s_, pos, VP_READ, "TEST", 1, 0);
        ReadSamples(vp, got.data(), count);
        FreeSamplePointer(vp, "TEST", 1);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), model_.begin() + Off(pos))) << "read " << pos;
        break;
      }
      case 4: {  // read backwards sample by sample
        const int32_t n = std::min(count, 3000);
        const int32_t last = pos + n - 1;
        VPointer* vp = CreateSamplePointer(s_, last, VP_READ, "TEST", 1, 0);
        for (int32_t i = last; i >= pos; --i) ASSERT_EQ(ReadSampleBack(vp), ValueAt(i)) << i;
        FreeSamplePointer(vp, "TEST", 1);
        break;
      }
      case 5: {  // the engine's transfers (HD only)
        if (!(f_.storage & MEM_HD)) break;
        if (Rand(0, 1)) {
          std::vector<uint8_t> got(static_cast<size_t>(count) * bps_);
          ASSERT_EQ(ReadPosition(s_, got.data(), static_cast<int64_t>(got.size()), Off(pos)), 1);
          // The engine gets 8-bit data unsigned, as it lies in the file, while the model is
          // signed. Flipping the top bit converts either way: 0x80 becomes 0x00.
          if (bps_ == 1) FlipSignOfBytes(got.data(), static_cast<int64_t>(got.size()));
          EXPECT_TRUE(std::equal(got.begin(), got.end(), model_.begin() + Off(pos))) << "engine read";
        } else {
          // Also past the end: the track grows.
          const int32_t at = Rand(0, len);
          const int32_t n = std::min(count, 40000);
          const int32_t newLen = std::max(len, at + n);
          // The model has to grow before Fill writes into it. With 100 values, at = 90 and n = 30
          // the new length is 120.
          if (newLen > len) model_.resize(Off(newLen));
          Fill(at, n);
          std::vector<uint8_t> data(model_.begin() + Off(at), model_.begin() + Off(at + n));
          if (bps_ == 1) FlipSignOfBytes(data.data(), static_cast<int64_t>(data.size()));
          ASSERT_EQ(WritePosition(s_, data.data(), static_cast<int64_t>(data.size()), Off(at)), 1);
          ASSERT_EQ(Length(), newLen);
          // An append at the very end starts at the old last value, because its overview group may
          // have been only partly filled. With len 100, at 100 and n 30 the range is 31 values
          // from 99.
          UpdateTrackGraphicData(s_, std::min(at, len - 1), newLen - std::min(at, len - 1), 0);
          // A stereo track may have grown by half a frame. One more value completes it, for
          // example 101 to 102.
          if (newLen % channels_) Resize(newLen + 1);
        }
        break;
      }
      case 6: {  // new length, kept whole frames
        Resize(Rand(1, 3 * len / 2 + 2000));
        break;
      }
      case 7: {  // closing and reopening the file
        if (!(f_.storage & MEM_HD)) break;
        // Open wants frames, and the length can't be asked once Close has cleared s_.
        const int32_t frames = len / channels_;
        Close();
        Open(frames, true);
        ASSERT_EQ(Length(), len);
        CheckAll("reopened");
        break;
      }
      default: {  // one sample poked and peeked in place
        // Whole numbers within -100 to 100 fit every width exactly, so the peeked value can be
        // compared without rounding.
        const auto v = static_cast<float>(Rand(-100, 100));
        VPointer* vp = CreateSamplePointer(s_, pos, VP_WRITE, "TEST", 1, 0);
        PokeSample(vp, v);
        EXPECT_EQ(PeekSample(vp), v);
        FreeSamplePointer(vp, "TEST", 1);
        SetValue(pos, v);
        UpdateTrackGraphicData(s_, pos, 1, 0);
        break;
      }
    }
  }

  void Resize(int32_t newLen) {
    // Rounds an odd stereo length up to a whole frame, 7 to 8. In mono the remainder is zero and
    // nothing changes.
    newLen += newLen % channels_;
    const int32_t old = Length();
    ASSERT_EQ(SetSampleSize(s_, newLen), 1);
    // Shrinking just cuts the model. Growth adds zeros here, which are then replaced by random
    // values in both model and track.
    model_.resize(Off(newLen));
    if (newLen > old) {
      Fill(old, newLen - old);
      WriteModel(old, newLen - old);
    }
    // The group holding the old end changed in either direction.
    const int32_t from = std::max(0, std::min(old, newLen) - 1);
    // Shrinking from 1000 to 600 reports the single value 599, enough to recompute its now shorter
    // group. Growing from 600 to 1000 reports 401 values from 599.
    UpdateTrackGraphicData(s_, from, newLen - from, 0);
  }

  // The second level is computed from the first, so one of its values covers up to 128 * 128 =
  // 16384 samples.
  void CheckAll(const char* when) {
    EXPECT_EQ(ReadAll(s_), model_) << when;
    const std::vector<uint8_t> level1 = ModelLevel(model_, bps_, s_->si_Max);
    EXPECT_EQ(ReadAll(s_->si_Overview), level1) << when;
    EXPECT_EQ(ReadAll(s_->si_Overview->si_Overview), ModelLevel(level1, bps_, s_->si_Max)) << when;
  }

  // The file's data as written: raw at the data offset, 8-bit unsigned.
  void CheckFile() {
    // The file is read past the page cache, so changed pages have to reach the disk first.
    ASSERT_EQ(WriteAllPagesForSI(s_), 1);
    std::vector<uint8_t> file = FileBytes(PathOf(name_));
    const auto offset = static_cast<size_t>(s_->si_Extension->se_DataOffset);
    // The file may go on after the sample data. Only the data range is compared.
    ASSERT_GE(file.size(), offset + model_.size());
    std::vector<uint8_t> data(file.begin() + static_cast<long>(offset),
                              file.begin() + static_cast<long>(offset + model_.size()));
    if (bps_ == 1) FlipSignOfBytes(data.data(), static_cast<int64_t>(data.size()));
    EXPECT_EQ(data, model_);
    // Sox looks at 8- and 16-bit wave files only. Float tracks and plain HD files end with the
    // byte comparison above.
    if (!(f_.storage & MEM_WAVE) || bps_ == 4 || !HaveSox()) return;
    const std::string path = PathOf(name_);
    EXPECT_EQ(Run("sox --i -c '" + path + "'"), std::to_string(channels_) + "\n");
    EXPECT_EQ(Run("sox --i -r '" + path + "'"), "44100\n");
    // Sox counts samples per channel here, hence the division.
    EXPECT_EQ(Run("sox --i -s '" + path + "'"), std::to_string(Length() / channels_) + "\n");
    // Asks for the width and sign the wave file already has, so sox passes the samples on without
    // converting them.
    const std::string raw = Run("sox '" + path + "' -t raw -e " + (bps_ == 1 ? "unsigned" : "signed") +
                                " -b " + std::to_string(8 * bps_) + " -");
    std::vector<uint8_t> soxData(raw.begin(), raw.end());
    if (bps_ == 1) FlipSignOfBytes(soxData.data(), static_cast<int64_t>(soxData.size()));
    EXPECT_EQ(soxData, model_) << "sox";
  }

 private:
  // Both ends are included and lo must not exceed hi. All random choices of a store come from
  // here, so its seed fixes the whole sequence.
  int32_t Rand(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng_); }
  size_t Off(int32_t at) const { return static_cast<size_t>(at) * bps_; }

  float ValueAt(int32_t i) const {
    const uint8_t* p = &model_[Off(i)];
    if (bps_ == 1) return static_cast<int8_t>(*p);
    if (bps_ == 2) {
      int16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    float v;
    std::memcpy(&v, p, 4);
    return v;
  }
  // The value must lie within the range of the width, since converting an out-of-range float to an
  // integer is undefined. Fill and the poke keep to that.
  void SetValue(int32_t i, float v) {
    uint8_t* p = &model_[Off(i)];
    if (bps_ == 1) *p = static_cast<uint8_t>(static_cast<int8_t>(v));
    if (bps_ == 2) {
      const auto s = static_cast<int16_t>(v);
      std::memcpy(p, &s, 2);
    }
    if (bps_ == 4) std::memcpy(p, &v, 4);
  }
  // New random values in the model (full range, floats on the 24-bit scale).
  void Fill(int32_t at, int32_t n) {
    // Float values are 24-bit integers divided by four, so they carry quarters such as 0.25 and
    // are still exact in a float.
    for (int32_t i = at; i < at + n; ++i) {
      if (bps_ == 1) SetValue(i, static_cast<float>(Rand(-128, 127)));
      if (bps_ == 2) SetValue(i, static_cast<float>(Rand(-32768, 32767)));
      if (bps_ == 4) SetValue(i, static_cast<float>(Rand(-8388608, 8388607)) / 4.0f);
    }
  }
  // Copies a range of the model into the track. The overview is left to the caller, who has to
  // update it afterwards.
  void WriteModel(int32_t at, int32_t n) {
    VPointer* vp = CreateSamplePointer(s_, at, VP_WRITE, "TEST", 1, 0);
    ASSERT_NE(vp, nullptr);
    WriteSamples(vp, &model_[Off(at)], n);
    FreeSamplePointer(vp, "TEST", 1);
  }

  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
  Format f_;
  std::mt19937 rng_;
  int bps_ = 2, channels_ = 1;
  uint32_t flags_ = 0;
  std::string name_, ovName_;
  SampleInfo* s_ = nullptr;
  std::vector<uint8_t> model_;
};

using StoreRandomTest = StoreTest;

TEST_F(StoreRandomTest, PointersAndTheCacheAgreeWithAPlainModel) {
  std::vector<Format> formats;
  for (uint32_t storage : {MEM_RAM, MEM_HD, MEM_HD | MEM_WAVE})
    for (int bits : {8, 16, 24})
      for (bool stereo : {false, true}) formats.push_back({bits, stereo, storage});
  int run = 0;
  for (size_t fi = 0; fi < formats.size(); ++fi) {
    // The two limits lie between 2 and 15 and are seven apart: format 0 runs with 2 and 9, format
    // 13 with 15 and 8. With 18 formats that makes 36 runs.
    for (int limit : {2 + static_cast<int>(fi % 14), 2 + static_cast<int>((fi + 7) % 14)}) {
      const unsigned seed = 1000u + static_cast<unsigned>(run);
      SCOPED_TRACE(Describe(formats[fi], limit, seed));
      TheSampleBase->sb_PageLimit = limit;
      // Two tracks of the format share the cache, worked on in turn.
      RandomStore a(dir.string(), formats[fi], 2 * run, seed),
          b(dir.string(), formats[fi], 2 * run + 1, seed + 77);
      // Separate from the generators inside the stores: it sets the lengths and which of the two
      // tracks works next.
      std::mt19937 pick(seed);
      a.Open(static_cast<int32_t>(pick() % 60000) + 100, false);
      b.Open(static_cast<int32_t>(pick() % 30000) + 100, false);
      // A failed ASSERT leaves only the function it stands in, so the loop has to ask for fatal
      // failures itself.
      for (int i = 0; i < 40 && !HasFatalFailure(); ++i) (pick() % 2 ? a : b).Step();
      if (HasFatalFailure()) return;
      a.CheckAll("end");
      b.CheckAll("end");
      if (formats[fi].storage & MEM_HD) {
        a.CheckFile();
        // Taken before Close, after which there is no sample to ask.
        const int32_t frames = a.Length() / (formats[fi].stereo ? 2 : 1);
        a.Close();
        a.Open(frames, true);
        a.CheckAll("reopened at the end");
      }
      a.Close();
      b.Close();
      // Nothing is left in the cache of the samples just closed.
      for (auto* p = FirstEntry<PageEntry>(&TheSampleBase->sb_Pages.list); p; p = NextEntry(p))
        EXPECT_EQ(p->pe_Owner, nullptr);
      // Also numbers the files, so no run reuses the names of an earlier one.
      ++run;
    }
  }
  // Comes last, so a machine without sox still does all the other checks before the test is marked
  // as skipped.
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed: wave files were checked without it";
}

}  // namespace
