{
  "TypeFile": "Archive",
  "Version": "1.00",
  "NumberTracks": "1",
  "NumberPoint": "1",
  "Tracks": [
    {
      "NameTracks": [
        "T:VB0.1"
      ]
    },
    {
      "ColorTracks": [
        "16711680"
      ]
    },
    {
      "Data": [
        {
          "T": [
            "1"
          ]
        }
      ]
    },
    {
      "DataTime": [
        "31.12.2024"
      ]
    }
  ]
}
