#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About box: the program's icon, name and version, and a two-line
// notice. Shown modally; OK or the close box closes it.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* OKButton;
};
