/*
 * Takes the capabilities straight from the audio layer, then opens the dialog and compares the two
 * from inside its event loop. The device has to exist, since a failed query ends the check before
 * any dialog opens. PlayDevice stays set to the given device afterwards.
 */
#pragma once
// Runs "Playback Capabilities" for the play device and checks each field and
// box against what the device list reports for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include "engine/transport/playback_caps.h"
#include "engine/ui/transport_windows.h"
#include "model/base/settings.h"
#include "platform/audio/audio.h"
#include "tests/support/modal_guard.h"

inline void ExpectPlaybackCapsOfDevice(int device) {
  TheSettings.PlayDevice = device;
  WAVEOUTCAPS want;
  ASSERT_EQ(waveOutGetDevCapsA(device, &want), MMSYSERR_NOERROR);
  // Set only from within the dialog, so a run in which none came up can't pass unnoticed.
  bool shown = false;
  const ModalAnswerer answering;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    shown = true;
    EXPECT_EQ(d->windowTitle(), "Playback Capabilities");
    // Labels and boxes are found by object name, the letter c followed by the control number.
    auto text = [&](int id) { return d->findChild<QLabel*>(QString("c%1").arg(id))->text().toStdString(); };
    // The version holds the major number in the high byte and the minor in the low one: 0x0100
    // reads "1.0".
    EXPECT_EQ(text(209), want.szPname);
    EXPECT_EQ(text(210), std::to_string(want.vDriverVersion >> 8 & 0xFF) + "." +
                             std::to_string(want.vDriverVersion & 0xFF));
    EXPECT_EQ(text(213), std::to_string(want.wMid));
    EXPECT_EQ(text(215), std::to_string(want.wPid));
    auto box = [&](int id) { return d->findChild<QCheckBox*>(QString("c%1").arg(id)); };
    // The position in the array is the bit number: the first box stands for bit 0 of dwFormats.
    for (size_t bit = 0; bit < kPlaybackFormatBoxes.size(); ++bit) {
      ASSERT_NE(box(kPlaybackFormatBoxes[bit]), nullptr);
      EXPECT_EQ(box(kPlaybackFormatBoxes[bit])->isChecked(), ((want.dwFormats >> bit) & 1) != 0) << bit;
      EXPECT_FALSE(box(kPlaybackFormatBoxes[bit])->isEnabled());
    }
    for (size_t i = 0; i < kPlaybackSupportBoxes.size(); ++i)
      EXPECT_EQ(box(kPlaybackSupportBoxes[i])->isChecked(), (want.dwSupport & kPlaybackSupportBits[i]) != 0) << i;
    d->accept();
  });
  RunPlaybackCapabilitiesDialog(nullptr);
  EXPECT_TRUE(shown);
}
