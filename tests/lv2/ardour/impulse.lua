ardour {
	["type"]    = "dsp",
	name        = "Fenmoor Test Impulse",
	category    = "Utility",
	license     = "MIT",
	author      = "larkspire",
	description = [[One impulse at the session's start while the transport rolls; silence otherwise.]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

function dsp_run (ins, outs, n_samples)
	for c = 1, #outs do
		ARDOUR.DSP.memset (outs[c], 0, n_samples)
	end
	if Session:transport_rolling () and Session:transport_sample () == 0 then
		outs[1]:array ()[1] = 1.0
		outs[2]:array ()[1] = 0.5
	end
end
