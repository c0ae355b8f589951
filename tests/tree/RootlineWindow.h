#pragma once

// A window that holds one outline view, set up as the program's main window
// sets up its own: Arial of 13 pixels, silver bars with black text, a
// vertical scroll bar. It reads a directory (or a tree held in memory) chosen
// by the test, grabs the view's client area as an image and saves it as a
// screenshot. It works on Qt's offscreen platform and on an X server alike.

#include "tree/read/MemoryListing.h"
#include "tree/view/Rootline.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>
#include <string>
#include <vector>

class TRootlineWindow : public QWidget {
public:
    // The view's client area gets the size given.
    explicit TRootlineWindow(int clientWidth = 400, int clientHeight = 200) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        View_ = new TRootline;
        layout->addWidget(View_);
        QFont font("Arial");
        font.setPixelSize(13);
        View_->SetFont(font);
        View_->SetBarColor(clSilver);
        View_->SetBarTextColor(clBlack);
        View_->SetScrollBars(ssVertical);
        View_->OnPathChange = [this](QWidget&, const std::string& path) { Paths.push_back(path); };
        View_->FinishLoading();
        show();
        (void)QTest::qWaitForWindowExposed(this);
        SetClientSize(clientWidth, clientHeight);
        View_->SetFocus();
        QCoreApplication::processEvents();
    }

    TRootline& View() { return *View_; }

    // The frame and the scroll bar around the client area stay as they are.
    void SetClientSize(int width, int height) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            resize(this->width() + width - View_->ClientWidth(),
                   this->height() + height - View_->ClientHeight());
            QCoreApplication::processEvents();
        }
        View_->RecordClientWidth();
    }

    // Reads a directory on disk; its top node is named topName.
    std::int16_t Read(const std::string& linuxPath,
                      const std::string& topName = "c:", std::int64_t clusterSize = 4096) {
        const std::int16_t result =
            View_->DirectoryRead().ReadLinuxDirectory(linuxPath, topName, clusterSize);
        QCoreApplication::processEvents();
        return result;
    }

    // Reads a tree held in memory.
    std::int16_t Read(const TMemoryDirectory& top, std::int64_t clusterSize = 4096) {
        TMemoryListing listing(top);
        const std::int16_t result =
            View_->DirectoryRead().ReadListings(listing, top.Name, clusterSize);
        QCoreApplication::processEvents();
        return result;
    }

    // The client area as the view paints it now.
    QImage Grab() {
        QCoreApplication::processEvents();
        return View_->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Saves the client area as <name>.png among the build's artifacts.
    QString Screenshot(const std::string& name) {
        const char* folder = std::getenv("ROOTLINE_ARTIFACTS");
        const QString directory = folder ? QString(folder) : QDir::tempPath();
        QDir().mkpath(directory);
        const QString path = directory + "/" + QString::fromStdString(name) + ".png";
        Grab().save(path);
        return path;
    }

    // Every path the view reported, in order.
    std::vector<std::string> Paths;

private:
    TRootline* View_;
};
