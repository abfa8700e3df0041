/*
 * Looks up and edits compound members by name and converts String tags to and from QString. Names
 * are encoded first and compared as stored bytes, so entries need no decoding.
 */
#include "Tag.h"

#include "nbt/ModifiedUtf8.h"

namespace Nbt {

const Tag* Compound::find(const QString& name) const
{
    const QByteArray key = encodeModifiedUtf8(name);
    for (const Entry& entry : entries) {
        if (entry.name == key)
            return &entry.value;
    }
    return nullptr;
}

Tag* Compound::find(const QString& name)
{
    return const_cast<Tag*>(std::as_const(*this).find(name));
}

// Appending may move the entries, so pointers from an earlier find() must not be used afterwards.
void Compound::set(const QString& name, Tag value)
{
    if (Tag* existing = find(name)) {
        *existing = std::move(value);
        // Only the first entry of that name is replaced; later duplicates stay.
        return;
    }
    entries.push_back(Entry{encodeModifiedUtf8(name), std::move(value)});
}

void Compound::remove(const QString& name)
{
    const QByteArray key = encodeModifiedUtf8(name);
    std::erase_if(entries, [&key](const Entry& entry) { return entry.name == key; });
}

Tag Tag::string(const QString& text)
{
    return Tag(String{encodeModifiedUtf8(text)});
}

std::optional<QString> Tag::text() const
{
    if (const String* s = as<String>())
        return decodeModifiedUtf8(s->bytes);
    return std::nullopt;
}

}  // namespace Nbt
