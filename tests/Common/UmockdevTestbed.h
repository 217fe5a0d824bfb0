#pragma once

// A umockdev testbed that USB devices are added to: the suites that include it run under umockdev-run (their
// CROSSCOMPILING_EMULATOR is tests/Phones/umockdev-run-test) and link libumockdev, headers only (glib's -pthread
// would refuse the suites' shared precompiled header).

#include <umockdev.h>

#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <gtest/gtest.h>

namespace qv::test {

/// The testbed: a private sysfs and udev that the preloaded library shows this process and its children.
class UmockdevTestbed final {
public:
    UmockdevTestbed() : m_testbed(umockdev_testbed_new()) {}
    ~UmockdevTestbed() { g_object_unref(m_testbed); }
    UmockdevTestbed(const UmockdevTestbed&) = delete;
    UmockdevTestbed& operator=(const UmockdevTestbed&) = delete;

    struct Interface {
        const char* triple;  ///< "060101"
        const char* name = nullptr;
    };
    struct Usb {
        const char* port;  ///< "1-2"
        const char* vendor;
        const char* product;
        const char* serial = nullptr;
        const char* productName = nullptr;
        QList<Interface> interfaces;
        bool mtpMark = false;
        /// An empty file at its device node: the node opens, but no USB device answers behind it.
        bool deadNode = false;
    };

    /// The device and its interface devices; its sysfs path.
    QByteArray add(const Usb& usb)
    {
        const QByteArray devnum = QByteArray::number(++m_devices).rightJustified(3, '0');
        QByteArray listed = ":";
        for (const Interface& i : usb.interfaces)
            listed += QByteArray(i.triple) + ':';
        QList<QByteArray> attributes{"idVendor", usb.vendor, "idProduct", usb.product, "busnum", "1", "devnum", devnum};
        if (usb.serial)
            attributes << "serial" << usb.serial;
        if (usb.productName)
            attributes << "product" << usb.productName;
        QList<QByteArray> properties{"DEVTYPE",           "usb_device", "DEVNAME", "/dev/bus/usb/001/" + devnum,
                                     "ID_USB_INTERFACES", listed};
        if (usb.serial)
            properties << "ID_SERIAL_SHORT" << usb.serial;
        if (usb.mtpMark)
            properties << "ID_MTP_DEVICE"
                       << "1";
        const QByteArray path = addDevice(usb.port, nullptr, attributes, properties);
        if (usb.deadNode) {
            gchar* root = umockdev_testbed_get_root_dir(m_testbed);
            const QString folder = QString::fromLocal8Bit(root) + QStringLiteral("/dev/bus/usb/001");
            g_free(root);
            EXPECT_TRUE(QDir().mkpath(folder));
            QFile node(folder + u'/' + QString::fromLatin1(devnum));
            EXPECT_TRUE(node.open(QIODevice::WriteOnly)) << node.fileName().toStdString();
        }
        int n = 0;
        for (const Interface& i : usb.interfaces) {
            const QByteArray triple(i.triple);
            QList<QByteArray> ia{"bInterfaceClass", triple.mid(0, 2),     "bInterfaceSubClass",
                                 triple.mid(2, 2),  "bInterfaceProtocol", triple.mid(4, 2)};
            if (i.name)
                ia << "interface" << i.name;
            addDevice(QByteArray(usb.port) + ":1." + QByteArray::number(n++), path.constData(), ia,
                      {"DEVTYPE", "usb_interface"});
        }
        return path;
    }
    void uevent(const QByteArray& path, const char* action)
    {
        umockdev_testbed_uevent(m_testbed, path.constData(), action);
    }
    void unplug(const QByteArray& path)
    {
        uevent(path, "remove");
        umockdev_testbed_remove_device(m_testbed, path.constData());
    }

private:
    QByteArray addDevice(const QByteArray& name, const char* parent, const QList<QByteArray>& attributes,
                         const QList<QByteArray>& properties)
    {
        std::vector<const char*> a;
        for (const QByteArray& x : attributes)
            a.push_back(x.constData());
        a.push_back(nullptr);
        std::vector<const char*> p;
        for (const QByteArray& x : properties)
            p.push_back(x.constData());
        p.push_back(nullptr);
        gchar* path = umockdev_testbed_add_devicev(m_testbed, "usb", name.constData(), parent,
                                                   const_cast<gchar**>(a.data()), const_cast<gchar**>(p.data()));
        EXPECT_NE(path, nullptr) << name.constData();
        const QByteArray out(path);
        g_free(path);
        return out;
    }

    UMockdevTestbed* m_testbed;
    int m_devices = 0;
};

}  // namespace qv::test
