// A small window that starts a drag of the folder named on its command line
// when a mouse button is pressed on it, as a file manager drags a folder:
// text/uri-list with one file URL. The end-to-end run presses, moves and
// releases the mouse through the X server to drop it on Rootline.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class TDragSource : public QWidget {
public:
    explicit TDragSource(QString folder) : folder_(std::move(folder)) {
        setWindowTitle(QStringLiteral("Drag source"));
        resize(120, 80);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(folder_)});
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::LinkAction);
        std::printf("%s\n", done == Qt::IgnoreAction ? "ignored" : "dropped");
        std::fflush(stdout);
    }

private:
    QString folder_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: drag_source FOLDER\n");
        return 2;
    }
    TDragSource window(QString::fromLocal8Bit(argv[1]));
    window.move(0, 0);
    window.show();
    return application.exec();
}
