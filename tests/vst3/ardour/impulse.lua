ardour {
	["type"]    = "dsp",
	name        = "Fenmoor Test Impulse",
	category    = "Utility",
	license     = "MIT",
	author      = "larkspire",
	description = [[One full-scale sample on both channels where the transport rolls from sample 0; silence everywhere else]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

function dsp_run (ins, outs, n_samples)
	local start = Session:transport_rolling () and Session:transport_sample () == 0
	for c = 1, #outs do
		ARDOUR.DSP.memset (outs[c], 0, n_samples)
		if start then
			outs[c]:array ()[1] = 1.0 -- the first sample (Lua counts from 1)
		end
	end
end
