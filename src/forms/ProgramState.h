// What the program knows between its windows: the output folder, the
// Half-Life folder and how many screenshots the window has exported since it
// was last activated, kept in the settings text (whose format the settings
// file keeps). The windows change it here and show it from its signals; none
// of them keeps any of it in a control.
#pragma once

#include "core/SettingsText.h"

#include <QObject>

#include <cstdint>
#include <string>

class ProgramState : public QObject {
    Q_OBJECT
public:
    explicit ProgramState(QObject* parent = nullptr);

    // The whole text, for the parts that keep their own named settings in it
    // (the automatic export) and for loading and saving.
    vistrel::SettingsText& settingsText() { return text_; }
    const vistrel::SettingsText& settingsText() const { return text_; }

    // Loads the file, or creates it when it is missing; every folder signal
    // follows, as the folders may have changed.
    void loadOrCreate(const std::string& path);
    void save(const std::string& path) const;

    // The folder as the user chose it, in its own bytes; empty until one
    // is chosen.
    std::string outputFolder() const { return text_.line(0); }
    // Where exports go: the chosen folder, or the default while none is.
    std::string exportFolder() const;
    void setOutputFolder(const std::string& path);

    std::string halfLifeFolder() const { return text_.line(1); }
    void setHalfLifeFolder(const std::string& path);

    std::int32_t exportedCount() const { return exportedCount_; }
    // Wraps as a 32-bit count does rather than overflowing.
    void addExported(std::int32_t count);
    void resetExportedCount();

signals:
    void outputFolderChanged();
    void halfLifeFolderChanged();
    void exportedCountChanged();

private:
    vistrel::SettingsText text_;
    std::int32_t exportedCount_ = 0;
};

// Where an unset output folder points, in the bytes that name it.
std::string defaultOutputFolder();
