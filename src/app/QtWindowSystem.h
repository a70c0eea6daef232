#pragma once

#include "WindowSystem.h"

// The window system as the user sees it: Qt's message boxes, file dialogs and
// the desktop's default handlers.
class QtWindowSystem : public WindowSystem {
public:
    Answer messageBox(const QString& text, const QString& caption, Buttons buttons) override;
    void information(const QString& text) override;
    void error(const QString& text) override;
    QString openPicture() override;
    QString saveFile(const SaveOptions& options) override;
    std::unique_ptr<ProgressWindow> showProgress(const ProgressOptions& options) override;
    void shellOpen(const QString& target) override;
    int execDialog(QDialog& dialog) override;
    std::unique_ptr<StatusProgressWindow> progress(const QString& caption) override;

    // How long an operation runs before its progress window shows (milliseconds).
    void setProgressDelay(int milliseconds) { m_progressDelay = milliseconds; }

    // "Изображения (*.jpg *.png ...);;Все файлы (*)" from the formats Qt can read.
    static QString pictureFilter();

private:
    int m_progressDelay = 400;
};
