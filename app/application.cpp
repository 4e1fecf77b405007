#include "app/application.h"
#include "export/diskfile.h"

#include <QApplication>
#include <QFont>
#include <QMetaType>

#include <vector>

void prepareApplication()
{
    // Past a file-size limit a write fails with EFBIG instead of killing the window:
    // the session log reports it like a full disk and sampling goes on.
    diskfile::ignoreFileSizeSignal();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void configureApplication(QApplication &app)
{
    // startReadBackWork names its argument type "std::vector<unsigned char>"; a queued
    // call looks the type up by that exact name, which differs from the one Qt derives.
    qRegisterMetaType<std::vector<unsigned char>>("std::vector<unsigned char>");

    // The form names Windows font families. Map them to an installed family that has
    // the Chinese glyphs, so both languages render.
    const QStringList cjk{QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                          QStringLiteral("Droid Sans Fallback")};
    for (const char *family : {"Microsoft YaHei UI Light", "微软雅黑 Light", "Microsoft JhengHei UI Light"})
        QFont::insertSubstitutions(QString::fromUtf8(family), cjk);

    QFont font(QStringLiteral("Microsoft YaHei UI Light"), 11, -1, false);
    font.setPixelSize(15);
    app.setFont(font);
}
