'''A mock of systemd's manager and unit objects for the service-control tests.

Units are added with AddMockUnit(name, start_seconds, stop_seconds): a start makes the unit
"activating" and, after start_seconds (never when negative), "active"; a stop makes it
"deactivating" and, after stop_seconds, "inactive".
'''

from gi.repository import GLib
import dbus

from dbusmock import MOCK_IFACE, mockobject

BUS_NAME = 'org.freedesktop.systemd1'
MAIN_OBJ = '/org/freedesktop/systemd1'
MAIN_IFACE = 'org.freedesktop.systemd1.Manager'
UNIT_IFACE = 'org.freedesktop.systemd1.Unit'
SYSTEM_BUS = True


def load(mock, _parameters):
    mock.next_job = 1
    mock.units = {}
    mock.load_calls = 0
    mock.AddProperties(MAIN_IFACE, {'Version': 'v252'})


def _unit(mock, name):
    name = str(name)
    if name not in mock.units:
        raise dbus.exceptions.DBusException('Unit %s not found.' % name,
                                            name='org.freedesktop.systemd1.NoSuchUnit')
    return mock.units[name]


def _set_state(path, state):
    mockobject.objects[path].UpdateProperties(UNIT_IFACE, {'ActiveState': state})
    return False


def _job(mock):
    path = '%s/job/%d' % (MAIN_OBJ, mock.next_job)
    mock.next_job += 1
    return dbus.ObjectPath(path)


@dbus.service.method(MAIN_IFACE, in_signature='s', out_signature='o')
def LoadUnit(self, name):
    self.load_calls += 1
    return dbus.ObjectPath(_unit(self, name)['path'])


@dbus.service.method(MAIN_IFACE, in_signature='s', out_signature='o')
def GetUnit(self, name):
    return dbus.ObjectPath(_unit(self, name)['path'])


@dbus.service.method(MAIN_IFACE, in_signature='ss', out_signature='o')
def StartUnit(self, name, _mode):
    unit = _unit(self, name)
    if unit['file_state'] == 'masked':
        raise dbus.exceptions.DBusException('Unit %s is masked.' % name,
                                            name='org.freedesktop.systemd1.UnitMasked')
    obj = mockobject.objects[unit['path']]
    if obj.Get(UNIT_IFACE, 'ActiveState') != 'active':
        _set_state(unit['path'], 'activating')
        if unit['start_seconds'] >= 0:
            GLib.timeout_add(int(unit['start_seconds'] * 1000), _set_state, unit['path'], 'active')
    return _job(self)


@dbus.service.method(MAIN_IFACE, in_signature='ss', out_signature='o')
def StopUnit(self, name, _mode):
    unit = _unit(self, name)
    _set_state(unit['path'], 'deactivating')
    GLib.timeout_add(int(unit['stop_seconds'] * 1000), _set_state, unit['path'], 'inactive')
    return _job(self)


@dbus.service.method(MAIN_IFACE, in_signature='s', out_signature='s')
def GetUnitFileState(self, name):
    return _unit(self, name)['file_state']


@dbus.service.method(MAIN_IFACE, in_signature='asbb', out_signature='ba(sss)')
def EnableUnitFiles(self, names, _runtime, _force):
    for name in names:
        _unit(self, name)['file_state'] = 'enabled'
    return (False, dbus.Array([], signature='(sss)'))


@dbus.service.method(MAIN_IFACE, in_signature='asb', out_signature='a(sss)')
def DisableUnitFiles(self, names, _runtime):
    for name in names:
        unit = _unit(self, name)
        if unit['file_state'] != 'masked':
            unit['file_state'] = 'disabled'
    return dbus.Array([], signature='(sss)')


@dbus.service.method(MAIN_IFACE, in_signature='asbb', out_signature='a(sss)')
def MaskUnitFiles(self, names, _runtime, _force):
    for name in names:
        _unit(self, name)['file_state'] = 'masked'
    return dbus.Array([], signature='(sss)')


@dbus.service.method(MAIN_IFACE, in_signature='asb', out_signature='a(sss)')
def UnmaskUnitFiles(self, names, _runtime):
    for name in names:
        unit = _unit(self, name)
        if unit['file_state'] == 'masked':
            unit['file_state'] = 'disabled'
    return dbus.Array([], signature='(sss)')


@dbus.service.method(MAIN_IFACE, in_signature='', out_signature='')
def Reload(self):
    pass


@dbus.service.method(MOCK_IFACE, in_signature='sdd')
def AddMockUnit(self, name, start_seconds, stop_seconds):
    path = '%s/unit/%s' % (MAIN_OBJ, str(name).replace('.', '_2e').replace('-', '_2d'))
    self.units[str(name)] = {'path': path, 'start_seconds': start_seconds,
                             'stop_seconds': stop_seconds, 'file_state': 'disabled'}
    self.AddObject(path, UNIT_IFACE,
                   {'Id': name, 'Names': [name], 'LoadState': 'loaded', 'ActiveState': 'inactive'}, [])


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='i')
def LoadCalls(self):
    return self.load_calls
