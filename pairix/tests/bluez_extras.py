'''What the pairing tests need of bluetoothd beyond the stock bluez5 mock.

Loaded by path with org.freedesktop.DBus.Mock.AddTemplate on "/" after bluez5. It adds:
- Pair asking the registered agent for the PIN (and answering from the agent's own bus
  name), refusing a wrong PIN and a number of requests first, and optionally asking the
  agent about another device before (the agent's answers are kept for the test);
- devices that answer only from the n-th discovery on;
- a radio that will not come on (setting Powered fails as under rfkill);
- bluetoothd leaving in the middle of a call.
'''

import os

import dbus

from dbusmock import mockobject
from dbusmock.templates import bluez5

MOCK_IFACE = 'org.bluez.Mock'
AGENT_IFACE = 'org.bluez.Agent1'
PROPERTIES_IFACE = 'org.freedesktop.DBus.Properties'
AGENT_TIMEOUT_S = 10


def _error(name, text):
    return dbus.exceptions.DBusException(text, name=name)


def _state():
    return mockobject.objects['/'].extras


def _device_path(adapter, address):
    return '/org/bluez/' + adapter + '/dev_' + address.replace(':', '_').upper()


def _register_agent(manager, agent_path, capability, sender=None, ok=None, err=None):
    try:
        bluez5.RegisterAgent(manager, agent_path, capability)
    except dbus.exceptions.DBusException as e:
        err(e)
        return
    _state()['agents'][str(agent_path)] = str(sender)
    ok()


def _unregister_agent(manager, agent_path, ok=None, err=None):
    try:
        bluez5.UnregisterAgent(manager, agent_path)
    except dbus.exceptions.DBusException as e:
        err(e)
        return
    _state()['agents'].pop(str(agent_path), None)
    ok()


def _ask_agent(device_path, on_pin, on_error):
    '''Asks the agent registered last for the PIN of device_path.'''
    agents = _state()['agents']
    if not agents:
        on_error(_error('org.bluez.Error.AuthenticationFailed', 'no agent'))
        return
    agent_path, owner = list(agents.items())[-1]
    answers = _state()['answers']

    def reply(pin):
        answers.append((device_path, str(pin)))
        on_pin(str(pin))

    def error(e):
        answers.append((device_path, e.get_dbus_name() or 'error'))
        on_error(e)

    bus = mockobject.objects['/'].connection
    bus.call_async(owner, agent_path, AGENT_IFACE, 'RequestPinCode', 'o',
                   (dbus.ObjectPath(device_path),), reply, error,
                   timeout=AGENT_TIMEOUT_S)


def _pair(device, ok=None, err=None):
    state = _state()
    if state['leave_on'] == 'Pair':
        os._exit(0)  # pylint: disable=protected-access
    if device.paired:
        err(_error('org.bluez.Error.AlreadyExists', 'Device already paired'))
        return
    address = str(device.props[bluez5.DEVICE_IFACE]['Address'])
    rule = state['pairing'].get(address, {'pin': '', 'refusals': 0, 'probe': ''})
    if rule['refusals'] > 0:
        rule['refusals'] -= 1
        err(_error('org.bluez.Error.AuthenticationRejected', 'refused'))
        return

    def accept(pin):
        if rule['pin'] and pin != rule['pin']:
            err(_error('org.bluez.Error.AuthenticationFailed', 'wrong PIN'))
            return
        adapter = os.path.basename(str(device.props[bluez5.DEVICE_IFACE]['Adapter']))
        bluez5.PairDevice(device, adapter, address, bluez5.MOCK_PHONE_CLASS)
        ok()

    def fail(_e):
        err(_error('org.bluez.Error.AuthenticationCanceled', 'agent gave no PIN'))

    def ask_for_device(*_):
        _ask_agent(device.path, accept, fail)

    if rule['probe']:
        adapter = os.path.basename(str(device.props[bluez5.DEVICE_IFACE]['Adapter']))
        _ask_agent(_device_path(adapter, rule['probe']), ask_for_device, ask_for_device)
    else:
        ask_for_device()


def _stop_discovery(adapter):
    props = adapter.props[bluez5.ADAPTER_IFACE]
    unfiltered = 'DiscoveryFilter' not in props
    if unfiltered:
        props['DiscoveryFilter'] = None
    try:
        bluez5.StopDiscovery(adapter)
    finally:
        if unfiltered:
            del props['DiscoveryFilter']


def _start_discovery(adapter):
    state = _state()
    if state['leave_on'] == 'StartDiscovery':
        os._exit(0)  # pylint: disable=protected-access
    name = os.path.basename(adapter.path)
    state['discoveries'][name] = state['discoveries'].get(name, 0) + 1
    waiting = state['waiting'].get(name, [])
    for entry in list(waiting):
        address, alias, first = entry
        if state['discoveries'][name] >= first:
            waiting.remove(entry)
            AddDevice(mockobject.objects['/'], name, address, alias)
    # bluez5 reads the filter that only SetDiscoveryFilter makes; a None left in the
    # properties could not be sent.
    props = adapter.props[bluez5.ADAPTER_IFACE]
    unfiltered = 'DiscoveryFilter' not in props
    if unfiltered:
        props['DiscoveryFilter'] = None
    try:
        bluez5.StartDiscovery(adapter)
    finally:
        if unfiltered:
            del props['DiscoveryFilter']


def _async_method(interface, in_signature, fn, sender=False):
    keywords = {'async_callbacks': ('ok', 'err')}
    if sender:
        keywords['sender_keyword'] = 'sender'
    method = dbus.service.method(interface, in_signature=in_signature, out_signature='',
                                 **keywords)(fn)
    return (in_signature, '', '', method)


def _blocked_set(adapter, interface_name, property_name, value):
    if interface_name == bluez5.ADAPTER_IFACE and property_name == 'Powered' and value:
        raise _error('org.bluez.Error.Blocked', 'rfkill')
    mockobject.DBusMockObject.Set(adapter, interface_name, property_name, value)


@dbus.service.method(MOCK_IFACE, in_signature='ssis', out_signature='')
def SetPairing(_self, address, pin, refusals, probe):
    '''Pair with address refuses `refusals` requests, then accepts only `pin` from the
    agent (any PIN when empty); with a probe address, the agent is first asked about that
    device.'''
    _state()['pairing'][str(address)] = {'pin': str(pin), 'refusals': int(refusals),
                                         'probe': str(probe) if probe else ''}


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a(ss)')
def AgentAnswers(_self):
    '''What the agent answered, in order: (device path, PIN or error name).'''
    return dbus.Array(_state()['answers'], signature='(ss)')


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a(ss)')
def Agents(_self):
    '''The agents registered now: (object path, capability).'''
    manager = mockobject.objects['/org/bluez']
    return dbus.Array([(str(p), str(manager.capabilities[str(p)])) for p in manager.agent_paths],
                      signature='(ss)')


@dbus.service.method(MOCK_IFACE, in_signature='sssi', out_signature='')
def AddDeviceAtDiscovery(_self, adapter, address, alias, first):
    '''The device appears with the `first`-th discovery of the adapter.'''
    _state()['waiting'].setdefault(str(adapter), []).append((str(address), str(alias), int(first)))


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='')
def BlockRadio(_self, adapter):
    '''Switches the adapter off and makes switching it on fail, as under rfkill.'''
    obj = mockobject.objects['/org/bluez/' + adapter]
    obj.props[bluez5.ADAPTER_IFACE]['Powered'] = dbus.Boolean(False, variant_level=1)
    obj.methods.setdefault(PROPERTIES_IFACE, {})['Set'] = (
        'ssv', '', '', dbus.service.method(PROPERTIES_IFACE, in_signature='ssv',
                                           out_signature='')(_blocked_set))


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='')
def LeaveOn(_self, method):
    '''bluetoothd exits when `method` (Pair or StartDiscovery) is called.'''
    _state()['leave_on'] = str(method)


@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='s')
def AddAdapter(self, device_name, system_name):
    '''bluez5's adapter, its discovery counted for AddDeviceAtDiscovery.'''
    path = bluez5.AddAdapter(self, device_name, system_name)
    adapter = mockobject.objects[path]
    adapter.AddMethod(bluez5.ADAPTER_IFACE, 'StartDiscovery', '', '', _start_discovery)
    adapter.AddMethod(bluez5.ADAPTER_IFACE, 'StopDiscovery', '', '', _stop_discovery)
    return path


@dbus.service.method(MOCK_IFACE, in_signature='sss', out_signature='s')
def AddDevice(self, adapter_device_name, device_address, alias):
    '''bluez5's device, its Pair asking the agent.'''
    path = bluez5.AddDevice(self, adapter_device_name, device_address, alias)
    mockobject.objects[path].methods[bluez5.DEVICE_IFACE]['Pair'] = _async_method(
        bluez5.DEVICE_IFACE, '', _pair)
    return path


def load(mock, _parameters):
    mock.extras = {'agents': {}, 'answers': [], 'pairing': {}, 'waiting': {},
                   'discoveries': {}, 'leave_on': ''}
    manager = mockobject.objects['/org/bluez']
    manager.methods[bluez5.AGENT_MANAGER_IFACE]['RegisterAgent'] = _async_method(
        bluez5.AGENT_MANAGER_IFACE, 'os', _register_agent, sender=True)
    manager.methods[bluez5.AGENT_MANAGER_IFACE]['UnregisterAgent'] = _async_method(
        bluez5.AGENT_MANAGER_IFACE, 'o', _unregister_agent)
