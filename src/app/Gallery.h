#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace kelvo {

class TFormMainIDE;

// `kelvo --demo --screenshots DIR`: sets every window up on the simulated
// devices and saves its picture, one PNG a window. A new window adds one
// entry to the list in Gallery.cpp.
class Gallery : public QObject
{
    Q_OBJECT

public:
    Gallery(TFormMainIDE &window, const QString &dir, QObject *parent = nullptr);
    // Starts; `done` gets the exit status (0 when every picture was saved).
    void start(std::function<void(int)> done);

private:
    struct Shot
    {
        QString file;
        std::function<QWidget *()> show; // sets the window up and answers it
        std::function<void()> hide;
        std::function<bool()> ready = {}; // the picture waits for it (30 s at most)
    };
    void readEvents();
    void next();
    bool save(QWidget *w, const QString &file);

    TFormMainIDE &m_window;
    QString m_dir;
    QList<Shot> m_shots;
    int m_index = 0;
    int m_failures = 0;
    std::function<void(int)> m_done;
};

} // namespace kelvo
