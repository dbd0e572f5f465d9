// The equalizers' and the dynamics' windows offscreen: 169's presets,
// fader laws, limits, Linear and Reset; 153's laws and setups; 1538's Q;
// the mixer's use writing both records (each with a table of its own);
// the plots' grid, labels and curves in the back buffer; the runners'
// OK and Cancel.
#include "effects/ui/eq_dialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "effects/dynamics_table.h"
#include "effects/eq.h"
#include "effects/eq_dynamics_effects.h"
#include "effects/install.h"
#include "effects/services/dialogs.h"
#include "mixer/services/channel_dialogs.h"
#include "mixer/strips.h"
#include "model/store/mixrecords.h"
#include "tests/effects/ui/dialog_steps.h"
#include "tests/model/projekt_fixture.h"

namespace {

using namespace dialog_steps;

void Type(QWidget* d, int id, const char* text) {
  if (auto* e = Child<QLineEdit>(d, id)) e->setText(text);
}
QString Text(QWidget* d, int id) {
  auto* e = Child<QLineEdit>(d, id);
  return e ? e->text() : QString();
}
void Click(QWidget* d, int id) {
  if (auto* b = d->findChild<QAbstractButton*>(QString::number(id))) b->click();
  else ADD_FAILURE() << id;
}
// The fader one step up (towards a larger value).
void Up(QWidget* d, int id) { Child<QScrollBar>(d, id)->triggerAction(QAbstractSlider::SliderSingleStepSub); }

int Count(const QImage& image, const QRect& r, QColor c) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += image.pixelColor(x, y) == c;
  return n;
}

class EQDialogsTest : public ProjektTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    ProjektTest::SetUp();
    InstallEffects();
    InstallEQDialogs();
  }
};

TEST_F(EQDialogsTest, DynamicsPresetsLawsAndLimits) {
  DynamicsParams& p = *CurrentDynamicsParams;
  p = DynamicsParams{};
  DynamicsDialogRecord r;
  CDynamicsDlg d(r);
  // A record never set opens on the compressor.
  EXPECT_EQ(p.dp_Type, DYN_COMPRESSOR);
  EXPECT_EQ(Text(&d, 271), "-6");
  struct Preset {
    int button, type, threshold;
    float ratio;
    int gate;
    bool thresholdOn, ratioOn;
  };
  for (const Preset& pr : {Preset{268, DYN_EXPANDER, -10, 4, -100, true, true},
                           Preset{266, DYN_LIMITER, -12, 10, -100, true, true},
                           Preset{446, DYN_GATE, 0, 1, -40, false, false},
                           Preset{267, DYN_LIMITER100, -12, 100, -100, true, false},
                           Preset{284, DYN_DISTORTION, 0, 1, -100, false, false}}) {
    SCOPED_TRACE(pr.button);
    Click(&d, pr.button);
    EXPECT_EQ(p.dp_Type, pr.type);
    EXPECT_EQ(p.dp_Threshold, pr.threshold);
    EXPECT_EQ(p.dp_Ratio, pr.ratio);
    EXPECT_EQ(p.dp_Gate, pr.gate);
    EXPECT_EQ(Child<QLineEdit>(&d, 271)->isEnabled(), pr.thresholdOn);
    EXPECT_EQ(Child<QLineEdit>(&d, 274)->isEnabled(), pr.ratioOn);
  }
  EXPECT_NE(p.dp_ShapeTable, nullptr);  // distortion 50 draws its shaping
  Click(&d, 308);                       // Reset
  EXPECT_EQ(p.dp_Distortion, 0);
  EXPECT_EQ(p.dp_ShapeTable, nullptr);
  Click(&d, 266);  // the limiter: ratio 1..20, fader v = ratio 5 - 5
  Type(&d, 274, "50");
  EXPECT_EQ(p.dp_Ratio, 20.0f);
  Type(&d, 274, "0.5");
  EXPECT_EQ(p.dp_Ratio, 1.0f);
  Up(&d, 273);
  EXPECT_NEAR(p.dp_Ratio, 1.2f, 1e-4);
  Click(&d, 265);
  Type(&d, 274, "50");
  EXPECT_EQ(p.dp_Ratio, 10.0f);
  Click(&d, 142);  // Linear
  EXPECT_EQ(p.dp_Ratio, 1.0f);
  Type(&d, 283, "0");
  EXPECT_EQ(p.dp_Attack, 1);
  Type(&d, 281, "5");
  EXPECT_EQ(p.dp_DistDB, 0);
  Type(&d, 281, "-300");
  EXPECT_EQ(p.dp_DistDB, -100);
  Up(&d, 272);  // threshold -6 -> -5 by its fader
  EXPECT_EQ(Text(&d, 271), "-5");
  EXPECT_EQ(p.dp_Threshold, -5);
  // The plot: the square's grid and a green curve.
  const QImage& img = d.Plot();
  EXPECT_EQ(img.pixelColor(40 + 50, 200 + 20), QColor(0, 128, 0));
  EXPECT_GT(Count(img, QRect(40, 200, 201, 201), QColor(0, 255, 0)), 150);
  Click(&d, 284);
  EXPECT_GT(Count(d.Plot(), QRect(40, 200, 201, 201), Qt::red), 100);
  d.reject();
  EXPECT_EQ(p.dp_ShapeTable, nullptr);
}

TEST_F(EQDialogsTest, TheMixersDynamicsLiveInBothRecordsEachWithItsOwnTable) {
  DynamicsRecord a{}, b{};
  a.dyn_Typ = DYN_COMPRESSOR;
  a.dyn_Thres = -20;
  a.dyn_Ratio = 4;
  a.dyn_Attack = 20;
  a.dyn_Release = 100;
  a.dyn_Gate = -100;
  a.dyn_DistDB = -20;
  WhenUp("169", {[&](QDialog* d) {
           EXPECT_EQ(Text(d, 271), "-20");
           EXPECT_FALSE(Child<QCheckBox>(d, 301)->isEnabled());
           EXPECT_FALSE(Child<QCheckBox>(d, 302)->isEnabled());
           Type(d, 280, "40");
           EXPECT_EQ(a.dyn_Distortion, 40);
           EXPECT_EQ(b.dyn_Distortion, 40);
           EXPECT_NE(a.dyn_DistTable, nullptr);
           EXPECT_NE(b.dyn_DistTable, nullptr);
           EXPECT_NE(a.dyn_DistTable, b.dyn_DistTable);
           Type(d, 271, "-30");
           Press(d, 1);
         }});
  EXPECT_TRUE(RunMixerDynamicsDialog(nullptr, &a, &b));
  EXPECT_EQ(a.dyn_Thres, -30.0f);
  EXPECT_EQ(b.dyn_Thres, -30.0f);
  // Reset goes through the set-up: both tables dropped.
  WhenUp("169", {[&](QDialog* d) { Press(d, 308); }, [](QDialog* d) { Press(d, 2); }});
  EXPECT_FALSE(RunMixerDynamicsDialog(nullptr, &a, &b));
  EXPECT_EQ(a.dyn_DistTable, nullptr);
  EXPECT_EQ(b.dyn_DistTable, nullptr);
}

// OK takes what the faders write and holds a typed value to its limit where
// the edits do, showing the value held; a value no edit holds (a threshold,
// an attack far too long) is refused with its range, the dialog staying.
TEST_F(EQDialogsTest, DynamicsOkTakesTheFadersEndsAndShowsWhatItHolds) {
  struct Case {
    const char* name;
    int type;   // its button
    int field;  // the edit typed into, or the fader moved to its end
    const char* typed;  // nullptr: the fader at the end `top`
    bool top;
    const char* shown;  // nullptr: refused
  } cases[] = {
      {"ratio fader at its top", 265, 273, nullptr, true, "10.000000"},
      {"ratio fader at its bottom", 265, 273, nullptr, false, "1.000001"},
      {"expander's ratio at its top", 268, 273, nullptr, true, "10.000000"},
      {"limiter's ratio at its top", 266, 273, nullptr, true, "19.000002"},
      {"ratio 0.5", 265, 274, "0.5", false, "1.000000"},
      {"ratio 50", 265, 274, "50", false, "10.000000"},
      {"limiter's ratio 50", 266, 274, "50", false, "20.000000"},
      {"attack 0", 265, 283, "0", false, "1"},
      {"release 0", 265, 286, "0", false, "1"},
      {"distortion threshold 5", 265, 281, "5", false, "0"},
      {"distortion threshold -300", 265, 281, "-300", false, "-100"},
      {"distortion 150", 265, 280, "150", false, "100"},
      {"attack 900", 265, 283, "900", false, nullptr},
      {"threshold 5", 265, 271, "5", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *CurrentDynamicsParams = DynamicsParams{};
    DynamicsDialogRecord r;
    CDynamicsDlg d(r);
    Click(&d, c.type);
    int edit = c.field;
    if (!c.typed) {
      Child<QScrollBar>(&d, c.field)->triggerAction(c.top ? QAbstractSlider::SliderToMinimum
                                                          : QAbstractSlider::SliderToMaximum);
      edit = 274;
    } else {
      Type(&d, c.field, c.typed);
    }
    const size_t said = ui->shown.size();
    d.accept();
    if (c.shown) {
      EXPECT_EQ(d.result(), QDialog::Accepted);
      EXPECT_EQ(ui->shown.size(), said);
      EXPECT_EQ(Text(&d, edit), c.shown);
    } else {
      EXPECT_NE(d.result(), QDialog::Accepted);
      ASSERT_EQ(ui->shown.size(), said + 1);
      EXPECT_NE(ui->shown.back().text.find(" between "), std::string::npos) << ui->shown.back().text;
    }
    d.reject();
  }
  FreeDynamicsTable(&CurrentDynamicsParams->dp_ShapeTable);
}

TEST_F(EQDialogsTest, ParametricLawsSetupsAndResponse) {
  ParaEQDialogRecord r;
  CParaEQDlg d(r);
  EXPECT_EQ(Text(&d, 1006), "16000");
  Type(&d, 1000, "0");
  EXPECT_EQ(r.settings.freq[0], 10u);
  Type(&d, 1001, "20");
  EXPECT_EQ(r.settings.q[0], 10.0f);
  // Faders: frequency 10^((v + 0.5)/100 + 1), level (v - 200) / 10.
  Up(&d, 247);  // 1000 Hz: v 200 -> 201
  EXPECT_EQ(Text(&d, 1003), QString::number(FaderToFreq(201)));
  Type(&d, 1003, "1000");
  Type(&d, 1005, "6");
  EXPECT_EQ(TheEQEngine.bandCount, 1);
  EXPECT_NEAR(TheEQEngine.bands[0].eb_Width, 1000.0f, 1e-3);
  Type(&d, 1005, "-6");
  EXPECT_NEAR(TheEQEngine.bands[0].eb_Width, 2000.0f, 1e-3);
  Type(&d, 1005, "12");
  // The response: +12 dB at 1 kHz, drawn 12/40 of the height above the middle.
  const QImage& img = d.Plot();
  const EQPlotFrame f = EQPlotFrameFor(img.height());
  const int x = EQPlotX(f, 1000.0 / (44100 / 512), 344.82758);
  const int y = f.top + (f.bottom - f.top) * (20 - 12) / 40;
  EXPECT_GT(Count(img, QRect(x - 3, y - 3, 7, 7), QColor(0, 255, 0)), 0);
  EXPECT_EQ(img.pixelColor(f.left + 5, f.top + (f.bottom - f.top) / 2), QColor(0, 128, 0));  // 0 dB line
  // Setup 2 starts as the dialog was; a change there leaves setup 1's.
  d.findChild<QRadioButton*>("Setup 2")->click();
  Type(&d, 1005, "3");
  d.findChild<QRadioButton*>("Setup 1")->click();
  EXPECT_EQ(r.settings.level[1], 12.0f);
  d.findChild<QRadioButton*>("Setup 2")->click();
  EXPECT_EQ(r.settings.level[1], 3.0f);
  // The spectrum views: one slice or twenty.
  Click(&d, 1011);
  Click(&d, 1012);
}

TEST_F(EQDialogsTest, TheMixersEqualizerWritesBothStripsAndDisablesTheEffectControls) {
  MixTrack a{}, b{};
  for (MixTrack* m : {&a, &b})
    for (int i = 0; i < 3; ++i) m->mt_EQ[i] = {0, 1000.0f * (i + 1), 1};
  a.mt_EQ[0].eqb_Level = 5;
  WhenUp("153", {[&](QDialog* d) {
           EXPECT_EQ(Text(d, 1002).toDouble(), 5.0);
           for (int id : {310, 302})
             EXPECT_FALSE(d->findChild<QWidget*>(QString::number(id))->isEnabled()) << id;
           for (int id : {1012, 1011, 1009, 1010, 253})
             EXPECT_FALSE(d->findChild<QWidget*>(QString::number(id))->isEnabled()) << id;
           Type(d, 1008, "-4");
           EXPECT_EQ(a.mt_EQ[2].eqb_Level, -4.0f);
           EXPECT_EQ(b.mt_EQ[2].eqb_Level, -4.0f);
           EXPECT_NE(b.mt_EQState[4].flt_DryMix, 0.0f);
           // The greyed volume is not asked, whatever it holds.
           Type(d, 1010, "99");
           Press(d, 1);
           if (d->isVisible()) {
             ADD_FAILURE() << "OK refused";
             d->reject();
           }
         }});
  EXPECT_TRUE(RunMixerStripEQDialog(nullptr, &a, &b));
  EXPECT_EQ(b.mt_EQ[0].eqb_Level, 5.0f);
}

TEST_F(EQDialogsTest, GraphicTakesAnyQAndAllLevelsZeroIsCancel) {
  WhenUp("1538", {[](QDialog* d) {
           Type(d, 1012, "20");
           emit Child<QLineEdit>(d, 1012)->editingFinished();
           Press(d, 1);
         }});
  ProjektInfo* p = MakePhysical("G.RAP", 1, 1000);
  EXPECT_EQ(RunGrafEQDialog(p), 0);
  GrafEQDialogRecord r;
  CGrafEQDlg d(r);
  Type(&d, 1012, "20");
  emit Child<QLineEdit>(&d, 1012)->editingFinished();
  EXPECT_EQ(r.settings.q[0], 20.0);
  Type(&d, 1000, "6");  // band 2, 300 Hz
  EXPECT_EQ(TheEQEngine.bandCount, 1);
  EXPECT_NEAR(TheEQEngine.bands[0].eb_Freq, 300.0f, 1e-3);
}

}  // namespace
