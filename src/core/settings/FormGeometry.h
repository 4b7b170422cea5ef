#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <optional>

namespace kelvo {

// "Form.ini": the main window's geometry as seven little-endian 32-bit
// integers and a state byte, 29 bytes in all (not a text file despite its name).
struct FormGeometry
{
    enum State : quint8 { Normal = 0, Minimised = 1, Maximised = 2 };

    int height = 600;
    int left = 0;
    int top = 0;
    int width = 900;
    int sidePanelWidth = 60;
    int treePanelWidth = 200;
    int bottomPanelHeight = 150;
    quint8 state = Maximised;

    static constexpr int kFileSize = 29;
    static QString fileName() { return QStringLiteral("Form.ini"); }

    // Only an exact 29-byte image with a state of 0..2 is taken; each
    // integer below 5 is raised to 5.
    static std::optional<FormGeometry> fromBytes(const QByteArray &bytes);
    QByteArray toBytes() const;

    // A window larger than the screen, or one that lies wholly off it, is
    // placed at the screen's corner with its size and narrow panels.
    FormGeometry fittedTo(const QRect &screen) const;

    static std::optional<FormGeometry> load(const QString &path);
    bool save(const QString &path) const;

    bool operator==(const FormGeometry &) const = default;
};

} // namespace kelvo
