#pragma once

#include "dialogs/ReadProgressText.h"

#include <QDialog>
#include <functional>
#include <utility>

class QFrame;
class QLabel;
class QPushButton;

// "Reading directories ...": shown, without blocking, while a drive is read.
// Its Cancel button is the only way to stop a read. Given the main window as
// its parent, it stays above it.
class TBuildingDlg : public QDialog {
    Q_OBJECT

public:
    explicit TBuildingDlg(QWidget* parent = nullptr);

    // Asks the running read to stop; the read's owner hides the dialog when
    // the read has ended, so the dialog stays up until then.
    std::function<void()> OnCancel;

    // A line under "Reading directories ..." for how far the read has come
    // ("1234 dirs, 56789 files, 1.2 Gb"); empty at first. A text too
    // wide for the dialog is cut short with an ellipsis. A screen reader
    // hears the whole line every few seconds, a pace a listener can follow:
    // as the line's new name and as the description of Cancel, which has the
    // keyboard. An empty text starts anew, and the next line is heard at once.
    void SetProgressText(const QString& text,
                         TProgressPace::TClock::time_point now = TProgressPace::TClock::now());

    void CancelBtnClick();

protected:
    // Esc and the close box both press Cancel.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QFrame* Bevel1;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* CancelBtn;
    TProgressPace AnnouncePace;
};

// Gives the dialog's Cancel to another read while it lives (the dialog may
// be null), and back when it ends.
class TCancelTaken {
public:
    TCancelTaken(TBuildingDlg* dialog, std::function<void()> cancel)
        : dialog_(dialog), cancel_(std::move(cancel)) {
        if (dialog_ != nullptr)
            std::swap(dialog_->OnCancel, cancel_);
    }
    ~TCancelTaken() {
        if (dialog_ != nullptr)
            std::swap(dialog_->OnCancel, cancel_);
    }
    TCancelTaken(const TCancelTaken&) = delete;
    TCancelTaken& operator=(const TCancelTaken&) = delete;

private:
    TBuildingDlg* dialog_;
    std::function<void()> cancel_;
};
