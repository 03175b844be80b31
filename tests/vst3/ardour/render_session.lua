-- A headless session at 48 kHz: one stereo track with the test impulse and the reverb's VST3
-- form inserted after it, exported as 32-bit float WAV.
--   ardour7-lua render_session.lua SESSION_DIR EXPORT_DIR FRAMES
local session_dir, export_dir, frames = arg[1], arg[2], tonumber (arg[3])

local function plugin (name, kind)
	for p in ARDOUR.LuaAPI.list_plugins ():iter () do
		if p.name == name and p.type == kind then return true end
	end
	print ("FAILED: Ardour does not list the plug-in '" .. name .. "'")
	return false
end

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session (session_dir, "fenmoor", 48000), "FAILED: no session")
if not plugin ("Fenmoor Test Impulse", ARDOUR.PluginType.Lua) or not plugin ("Fenmoor", ARDOUR.PluginType.VST3) then
	close_session ()
	quit ()
	return
end
local track = Session:new_audio_track (2, 2, nil, 1, "Reverb", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true):front ()
local impulse = ARDOUR.LuaAPI.new_plugin (Session, "Fenmoor Test Impulse", ARDOUR.PluginType.Lua, "")
local reverb = ARDOUR.LuaAPI.new_plugin (Session, "Fenmoor", ARDOUR.PluginType.VST3, "")
assert (not impulse:isnil () and not reverb:isnil (), "FAILED: a plug-in did not instantiate")
track:add_processor_by_index (impulse, 0, nil, true)
track:add_processor_by_index (reverb, 1, nil, true)

local export = Session:simple_export ()
export:set_name ("impulse")
export:set_folder (export_dir)
export:set_range (0, frames)
assert (export:set_preset ("6c0c5a52-4a3e-4f61-9a57-6b1f3c9d2e11"), "FAILED: no export preset")
assert (export:run_export (), "FAILED: the export did not run")
print ("exported")
close_session ()
quit ()
