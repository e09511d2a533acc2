// StoreNotice: what the window shows about the stored settings - a notice across the top
// while progress cannot be saved ("Progress is not being saved: REASON"), gone once the
// writes land again, and the dialog shown in place of the game when the store cannot be used
// at all (another running copy holds it, or the path is not the game's), with its one button.
#pragma once

#include "platform/app/window/PaintList.h"
#include "platform/ui/Layout.h"

#include <string>

namespace ts {

class SettingsStore;

inline constexpr const char* kNotSavedPrefix = "Progress is not being saved: ";

// The notice for the store as it is now; "" while every change is saved.
std::string notSavedNotice(const SettingsStore& store);
void paintStoreNotice(const std::string& notice, Vec2 screen, const TextMetrics& metrics, PaintList& out);

// The dialog's button (it closes the game).
Rect storeDialogButtonRect(Vec2 screen);
void paintStoreDialog(const std::string& title, const std::string& message, Vec2 screen, const TextMetrics& metrics,
                      PaintList& out);

}  // namespace ts
