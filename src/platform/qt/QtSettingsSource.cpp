#include "platform/qt/QtSettingsSource.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace quotelark {

QtSettingsSource::QtSettingsSource(std::string file) : file_(std::move(file)) {}

std::optional<std::string> QtSettingsSource::Read(const std::string& section,
                                                  const std::string& key) {
    const QString file = QString::fromStdString(file_);
    if (!QFileInfo(file).isFile()) return std::nullopt;
    QSettings settings(file, QSettings::IniFormat);
    const QString name = QString::fromStdString(section) + '/' + QString::fromStdString(key);
    if (!settings.contains(name)) return std::nullopt;
    const QVariant value = settings.value(name);
    // An unquoted value with commas comes back as a list of its parts.
    if (value.metaType().id() == QMetaType::QStringList) {
        return value.toStringList().join(',').toStdString();
    }
    return value.toString().toStdString();
}

}  // namespace quotelark
