-- Run by ardour7-lua: a session at 48 kHz on the "None (Dummy)" backend, one MIDI track with Quillbeat on
-- it, a second of rolling, stop, close. Every step prints what the test checks. arg[1]: session folder.
local folder = arg[1]

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (not backend:isnil (), "no dummy backend")
backend:set_device_name ("Silence")
backend:set_sample_rate (48000)
assert (AudioEngine:start (false) == 0, "the engine did not start")

assert (create_session (folder, "smoke", 48000), "no session")
print ("session rate " .. Session:nominal_sample_rate ())

local info = ARDOUR.LuaAPI.new_plugin_info ("Quillbeat", ARDOUR.PluginType.VST3)
assert (not info:isnil (), "Ardour does not know Quillbeat")
local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
    ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, info, nil, nil, 1, "Cues",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
for track in tracks:iter () do
    local insert = track:nth_plugin (0):to_insert ()
    assert (not insert:isnil (), "no plug-in on the track")
    print ("track plugin " .. insert:plugin (0):name () .. " " .. insert:plugin (0):unique_id ())
end

Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (1000000)
print ("rolled " .. (Session:transport_rolling () and "yes" or "no") .. " to " .. Session:transport_sample ())
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (200000)
print ("stopped " .. (Session:transport_rolling () and "no" or "yes"))

close_session ()
print ("closed")
