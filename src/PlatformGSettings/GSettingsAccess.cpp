#include "PlatformGSettings/GSettingsAccess.h"

#include <limits>
#include <memory>
#include <vector>

#include <gio/gio.h>

#include "Platform/LazyLibrary.h"
#include "PlatformGSettings/GSettingsLibrary.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::platform {

// Every GIO and GObject function GSettingsAccess calls, named once: each becomes a member without its "g_" prefix,
// typed from the library's own declaration, and is resolved by its full name. GLib's own functions (variants, string
// vectors) stay linked: Qt's core library loads GLib in every program anyway.
#define QV_GIO_FUNCTIONS(X)                                                                                            \
    X(settings_schema_source_get_default)                                                                              \
    X(settings_schema_source_lookup)                                                                                   \
    X(settings_schema_unref)                                                                                           \
    X(settings_schema_has_key)                                                                                         \
    X(settings_schema_get_key)                                                                                         \
    X(settings_schema_key_unref)                                                                                       \
    X(settings_schema_key_get_value_type)                                                                              \
    X(settings_schema_key_range_check)                                                                                 \
    X(settings_new_full)                                                                                               \
    X(settings_is_writable)                                                                                            \
    X(settings_get_user_value)                                                                                         \
    X(settings_reset)                                                                                                  \
    X(settings_set_value)                                                                                              \
    X(settings_get_strv)                                                                                               \
    X(settings_set_strv)                                                                                               \
    X(settings_sync)                                                                                                   \
    X(object_unref)

namespace gsettings {

struct Functions {
#define QV_GIO_MEMBER(name) decltype(&::g_##name) name = nullptr;
    QV_GIO_FUNCTIONS(QV_GIO_MEMBER)
#undef QV_GIO_MEMBER
};

void FunctionsDeleter::operator()(const Functions* functions) const
{
    delete functions;
}

OwnedFunctions load(const char* soname)
{
#define QV_GIO_FUNCTION(name) std::pair{"g_" #name, &Functions::name},
    auto functions = LazyLibrary::functions(
        soname, lcSettings(),
        "Other components' preferences cannot be read or written:", std::tuple{QV_GIO_FUNCTIONS(QV_GIO_FUNCTION)});
#undef QV_GIO_FUNCTION
    return functions ? OwnedFunctions(new Functions(*functions)) : nullptr;
}

const Functions* systemFunctions()
{
    static const OwnedFunctions functions = load(systemSoname);
    return functions.get();
}

}  // namespace gsettings

#undef QV_GIO_FUNCTIONS

namespace {

using gsettings::Functions;

struct Unref {
    const Functions* gio = nullptr;
    void operator()(GSettingsSchema* s) const { gio->settings_schema_unref(s); }
    void operator()(GSettingsSchemaKey* k) const { gio->settings_schema_key_unref(k); }
    void operator()(GSettings* s) const { gio->object_unref(s); }
    void operator()(GVariant* v) const { g_variant_unref(v); }
};

template <class T>
using Owned = std::unique_ptr<T, Unref>;

/// An open schema with one of its keys.
struct Opened {
    Owned<GSettingsSchemaKey> key;
    Owned<GSettings> settings;
};

std::optional<Opened> open(const Functions* gio, const QString& schemaId, const QString& keyName)
{
    if (!gio)
        return std::nullopt;
    GSettingsSchemaSource* source = gio->settings_schema_source_get_default();
    if (!source)
        return std::nullopt;
    Owned<GSettingsSchema> schema(gio->settings_schema_source_lookup(source, schemaId.toUtf8().constData(), TRUE),
                                  {gio});
    if (!schema)
        return std::nullopt;
    const QByteArray name = keyName.toUtf8();
    if (!gio->settings_schema_has_key(schema.get(), name.constData()))
        return std::nullopt;
    Opened out{Owned<GSettingsSchemaKey>(gio->settings_schema_get_key(schema.get(), name.constData()), {gio}),
               Owned<GSettings>(gio->settings_new_full(schema.get(), nullptr, nullptr), {gio})};
    if (!out.key || !out.settings)
        return std::nullopt;
    return out;
}

PropertyListValue fromVariant(GVariant* v)
{
    if (!v)
        return {};
    switch (g_variant_classify(v)) {
    case G_VARIANT_CLASS_BOOLEAN:
        return PropertyListValue{bool(g_variant_get_boolean(v))};
    case G_VARIANT_CLASS_BYTE:
        return PropertyListValue{qint64(g_variant_get_byte(v))};
    case G_VARIANT_CLASS_INT16:
        return PropertyListValue{qint64(g_variant_get_int16(v))};
    case G_VARIANT_CLASS_UINT16:
        return PropertyListValue{qint64(g_variant_get_uint16(v))};
    case G_VARIANT_CLASS_INT32:
        return PropertyListValue{qint64(g_variant_get_int32(v))};
    case G_VARIANT_CLASS_UINT32:
        return PropertyListValue{qint64(g_variant_get_uint32(v))};
    case G_VARIANT_CLASS_INT64:
        return PropertyListValue{qint64(g_variant_get_int64(v))};
    case G_VARIANT_CLASS_UINT64: {
        const guint64 n = g_variant_get_uint64(v);
        if (n > guint64(std::numeric_limits<qint64>::max()))
            return {};
        return PropertyListValue{qint64(n)};
    }
    case G_VARIANT_CLASS_DOUBLE:
        return PropertyListValue{g_variant_get_double(v)};
    case G_VARIANT_CLASS_STRING:
        return PropertyListValue{QString::fromUtf8(g_variant_get_string(v, nullptr))};
    default:
        return {};
    }
}

template <class T>
bool inRange(qint64 n)
{
    return n >= qint64(std::numeric_limits<T>::min()) && quint64(n) <= quint64(std::numeric_limits<T>::max())
           && (n >= 0 || std::numeric_limits<T>::is_signed);
}

/// A floating variant of exactly the key's type, or null when the value does not fit it.
GVariant* toVariant(const PropertyListValue& value, const GVariantType* type)
{
    if (const bool* b = std::get_if<bool>(&value.value))
        return g_variant_type_equal(type, G_VARIANT_TYPE_BOOLEAN) ? g_variant_new_boolean(*b) : nullptr;
    if (const qint64* n = std::get_if<qint64>(&value.value)) {
        if (g_variant_type_equal(type, G_VARIANT_TYPE_BYTE) && inRange<guint8>(*n))
            return g_variant_new_byte(guint8(*n));
        if (g_variant_type_equal(type, G_VARIANT_TYPE_INT16) && inRange<gint16>(*n))
            return g_variant_new_int16(gint16(*n));
        if (g_variant_type_equal(type, G_VARIANT_TYPE_UINT16) && inRange<guint16>(*n))
            return g_variant_new_uint16(guint16(*n));
        if (g_variant_type_equal(type, G_VARIANT_TYPE_INT32) && inRange<gint32>(*n))
            return g_variant_new_int32(gint32(*n));
        if (g_variant_type_equal(type, G_VARIANT_TYPE_UINT32) && inRange<guint32>(*n))
            return g_variant_new_uint32(guint32(*n));
        if (g_variant_type_equal(type, G_VARIANT_TYPE_INT64))
            return g_variant_new_int64(*n);
        if (g_variant_type_equal(type, G_VARIANT_TYPE_UINT64) && *n >= 0)
            return g_variant_new_uint64(guint64(*n));
        return nullptr;
    }
    if (const double* d = std::get_if<double>(&value.value))
        return g_variant_type_equal(type, G_VARIANT_TYPE_DOUBLE) ? g_variant_new_double(*d) : nullptr;
    if (const QString* s = std::get_if<QString>(&value.value))
        return g_variant_type_equal(type, G_VARIANT_TYPE_STRING) ? g_variant_new_string(s->toUtf8().constData())
                                                                 : nullptr;
    return nullptr;
}

}  // namespace

namespace gsettings {

bool isWritable(const Functions* gio, const QString& schema, const QString& key)
{
    const auto opened = open(gio, schema, key);
    return opened && gio->settings_is_writable(opened->settings.get(), key.toUtf8().constData());
}

PropertyListValue userValue(const Functions* gio, const QString& schema, const QString& key)
{
    const auto opened = open(gio, schema, key);
    if (!opened)
        return {};
    Owned<GVariant> value(gio->settings_get_user_value(opened->settings.get(), key.toUtf8().constData()), {gio});
    return fromVariant(value.get());
}

bool setUserValue(const Functions* gio, const QString& schema, const QString& key, const PropertyListValue& value)
{
    const auto opened = open(gio, schema, key);
    if (!opened)
        return false;
    const QByteArray name = key.toUtf8();
    bool ok = true;
    if (value.isAbsent()) {
        gio->settings_reset(opened->settings.get(), name.constData());
    } else {
        GVariant* v = toVariant(value, gio->settings_schema_key_get_value_type(opened->key.get()));
        if (!v)
            return false;
        g_variant_ref_sink(v);
        ok = gio->settings_schema_key_range_check(opened->key.get(), v)
             && gio->settings_set_value(opened->settings.get(), name.constData(), v);
        g_variant_unref(v);
    }
    gio->settings_sync();
    return ok;
}

std::optional<QStringList> stringList(const Functions* gio, const QString& schema, const QString& key)
{
    const auto opened = open(gio, schema, key);
    if (!opened
        || !g_variant_type_equal(gio->settings_schema_key_get_value_type(opened->key.get()),
                                 G_VARIANT_TYPE_STRING_ARRAY))
        return std::nullopt;
    gchar** values = gio->settings_get_strv(opened->settings.get(), key.toUtf8().constData());
    if (!values)
        return std::nullopt;
    QStringList out;
    for (gchar** p = values; *p; ++p)
        out.append(QString::fromUtf8(*p));
    g_strfreev(values);
    return out;
}

bool setStringList(const Functions* gio, const QString& schema, const QString& key, const QStringList& value)
{
    const auto opened = open(gio, schema, key);
    if (!opened
        || !g_variant_type_equal(gio->settings_schema_key_get_value_type(opened->key.get()),
                                 G_VARIANT_TYPE_STRING_ARRAY))
        return false;
    QList<QByteArray> utf8;
    for (const QString& s : value)
        utf8.append(s.toUtf8());
    std::vector<const gchar*> pointers;
    for (const QByteArray& b : utf8)
        pointers.push_back(b.constData());
    pointers.push_back(nullptr);
    const bool ok = gio->settings_set_strv(opened->settings.get(), key.toUtf8().constData(), pointers.data());
    gio->settings_sync();
    return ok;
}

}  // namespace gsettings

bool GSettingsAccess::isWritable(const QString& schema, const QString& key)
{
    return gsettings::isWritable(gsettings::systemFunctions(), schema, key);
}

PropertyListValue GSettingsAccess::userValue(const QString& schema, const QString& key)
{
    return gsettings::userValue(gsettings::systemFunctions(), schema, key);
}

bool GSettingsAccess::setUserValue(const QString& schema, const QString& key, const PropertyListValue& value)
{
    return gsettings::setUserValue(gsettings::systemFunctions(), schema, key, value);
}

std::optional<QStringList> GSettingsAccess::stringList(const QString& schema, const QString& key)
{
    return gsettings::stringList(gsettings::systemFunctions(), schema, key);
}

bool GSettingsAccess::setStringList(const QString& schema, const QString& key, const QStringList& value)
{
    return gsettings::setStringList(gsettings::systemFunctions(), schema, key, value);
}

}  // namespace qv::platform
