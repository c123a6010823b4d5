// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtSettingsSource.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace quotelark {

namespace {

// The name that is meant: the exact one when it is there, else the first equal but for case.
QString Matching(const QStringList& names, const QString& wanted) {
    if (names.contains(wanted)) return wanted;
    for (const QString& name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) return name;
    }
    return {};
}

}  // namespace

QtSettingsSource::QtSettingsSource(std::string file) : file_(std::move(file)) {}

std::optional<std::string> QtSettingsSource::Read(const std::string& section,
                                                  const std::string& key) {
    const QString file = QString::fromStdString(file_);
    if (!QFileInfo(file).isFile()) return std::nullopt;
    QSettings settings(file, QSettings::IniFormat);
    // Section and key names are matched without regard to case, as in every INI file.
    const QString group = Matching(settings.childGroups(), QString::fromStdString(section));
    if (group.isEmpty()) return std::nullopt;
    settings.beginGroup(group);
    const QString name = Matching(settings.childKeys(), QString::fromStdString(key));
    if (name.isEmpty()) return std::nullopt;
    const QVariant value = settings.value(name);
    // An unquoted value with commas comes back as a list of its parts.
    if (value.metaType().id() == QMetaType::QStringList) {
        return value.toStringList().join(',').toStdString();
    }
    return value.toString().toStdString();
}

}  // namespace quotelark
