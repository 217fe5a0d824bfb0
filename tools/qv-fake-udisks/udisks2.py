'''UDisks2 for the tests: a python3-dbusmock template on the private system bus.

Drives, block devices and file systems are scripted through the mock interface; the replies of Unmount, Eject and
PowerOff succeed until a test replaces them with AddMethod code on the object (raising
org.freedesktop.UDisks2.Error.DeviceBusy, or another error). dbusmock records every call itself.

    python3 -m dbusmock --system --template tools/qv-fake-udisks/udisks2.py
'''

import dbus

from dbusmock import MOCK_IFACE, mockobject

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2'
MAIN_IFACE = 'org.freedesktop.UDisks2.Manager'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

DRIVE_IFACE = 'org.freedesktop.UDisks2.Drive'
BLOCK_IFACE = 'org.freedesktop.UDisks2.Block'
FILESYSTEM_IFACE = 'org.freedesktop.UDisks2.Filesystem'


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {'Version': dbus.String('2.9.4')})


def byte_string(text):
    return dbus.Array([dbus.Byte(b) for b in text.encode() + b'\0'], signature='y')


@dbus.service.method(MOCK_IFACE, in_signature='sa{sv}', out_signature='o')
def AddDrive(self, name, properties):
    '''A drive with the given properties over these defaults: not ejectable, not removable, internal.'''
    path = '/org/freedesktop/UDisks2/drives/' + name
    props = {
        'Ejectable': dbus.Boolean(False),
        'Removable': dbus.Boolean(False),
        'MediaRemovable': dbus.Boolean(False),
        'CanPowerOff': dbus.Boolean(False),
        'ConnectionBus': dbus.String(''),
    }
    props.update(properties)
    self.AddObject(path, DRIVE_IFACE, props, [
        ('Eject', 'a{sv}', '', ''),
        ('PowerOff', 'a{sv}', '', ''),
    ])
    return dbus.ObjectPath(path)


@dbus.service.method(MOCK_IFACE, in_signature='sotsas', out_signature='o')
def AddFilesystem(self, name, drive, device_number, device, mount_points):
    '''A block device of the drive ("/" for none) holding a file system mounted at the given points.'''
    path = '/org/freedesktop/UDisks2/block_devices/' + name
    self.AddObject(path, BLOCK_IFACE, {
        'Device': byte_string(device),
        'DeviceNumber': dbus.UInt64(device_number),
        'Drive': dbus.ObjectPath(drive),
    }, [])
    block = mockobject.objects[path]
    block.AddProperties(FILESYSTEM_IFACE, {
        'MountPoints': dbus.Array([byte_string(p) for p in mount_points], signature='ay'),
    })
    block.AddMethods(FILESYSTEM_IFACE, [('Unmount', 'a{sv}', '', '')])
    return dbus.ObjectPath(path)
