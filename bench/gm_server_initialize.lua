-- wrk script: init requests of the local development game (config/gm-server.json) from 1,000
-- devices in turn, so the server answers a mix of known and new players as in the field.
local secret = os.getenv("GM_SECRET") or "local-development-secret"
local counter = 0

request = function()
  counter = counter + 1
  local body = "clientApiVersion=1.2&secretKey=" .. secret .. "&gameId=1&platform=2&environment=3" ..
    "&deviceId=bench-" .. (counter % 1000) .. "&userAge=0&lang=English&deviceModel=Bench&deviceOs=Linux" ..
    "&clientVersion=1&refSource=NotIntegrated&adjustId=NotIntegrated"
  return wrk.format("POST", "/tracker/initialize",
    { ["Content-Type"] = "application/x-www-form-urlencoded" }, body)
end

done = function(summary, latency, requests)
  io.write(string.format("requests: %d, socket errors: %d, answers other than 2xx: %d\n",
    summary.requests, summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout,
    summary.errors.status))
end
