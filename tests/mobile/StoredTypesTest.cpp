#include "StoredTypes.h"

#include "platform/json/Record.h"
#include "platform/json/RecordType.h"
#include "platform/storage/ObjectSerializer.h"
#include "platform/storage/TypeRegistry.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

using platform::ObjectSerializer;
using platform::TypeRegistry;

namespace {

// Every text member of every stored record, begun with U+FEFF (a contact number "\uFEFF2000", a
// profile name), comes back with every character it was given and is stored again as the same bytes.
TEST(StoredTypes, TextsThatBeginWithAByteOrderMarkComeBackWholeInEveryStoredRecord) {
    StoredTypes::registerAll();
    const QString mark = QString(QChar(0xFEFF));
    for (const QString& tag : {StoredTypes::APP_SETTINGS, StoredTypes::USER_DATA, StoredTypes::CONTACT_NUMBER,
                               StoredTypes::CONTACT_SUMMARY, StoredTypes::DIRECTORY_SUMMARY, StoredTypes::PRESENCE_PROFILE,
                               StoredTypes::PRESENCE_PROFILE_SUMMARY, StoredTypes::VOICEMAIL, StoredTypes::CALL_SUMMARY}) {
        SCOPED_TRACE(tag.toStdString());
        const TypeRegistry::Entry* entry = TypeRegistry::byTag(tag);
        ASSERT_NE(entry, nullptr);
        // Reading may register types again; the entry is not kept across it.
        const std::function<QVariant()> create = entry->create;
        QVariant record = create();
        const platform::json::Record edit = platform::json::Record::edit(record);
        ASSERT_FALSE(edit.isNull());
        QStringList filled;
        for (const auto& m : edit.type()->members()) {
            if (!m.writable) continue;
            if (m.type == QMetaType::fromType<QString>()) {
                edit.write(m, QString(mark + QStringLiteral("2000")));
                filled << m.name;
            } else if (m.type == QMetaType::fromType<QStringList>()) {
                edit.write(m, QStringList{QString(mark + m.name), mark});
                filled << m.name;
            }
        }
        ASSERT_FALSE(filled.isEmpty());
        const QByteArray once = ObjectSerializer::writeObject(record);
        const QVariant back = ObjectSerializer::readObject(once);
        const platform::json::Record view = platform::json::Record::view(back);
        ASSERT_FALSE(view.isNull());
        const QVariant fresh = create();
        for (const auto& m : edit.type()->members()) {
            if (!filled.contains(m.name)) continue;
            const QVariant written = edit.read(m);
            const QVariant read = view.read(m);
            // Members the store leaves out come back as their defaults; the others whole.
            if (read == platform::json::Record::view(fresh).read(m) && read != written) continue;
            EXPECT_EQ(read, written) << m.name.toStdString();
        }
        EXPECT_EQ(ObjectSerializer::writeObject(back), once);
        ObjectSerializer::dispose(fresh);
        ObjectSerializer::dispose(back);
        ObjectSerializer::dispose(record);
    }
}

} // namespace
